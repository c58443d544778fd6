// On a screen scaled twice (run with QT_SCALE_FACTOR=2): the window doubles,
// the pictures stay sharp pixel for pixel, and clicks still land on their cells.
#include "gamefixture.h"
#include "scriptedrandom.h"

#include <QMenuBar>
#include <QTest>

class TstScaling : public GameFixture
{
    Q_OBJECT

private slots:
    void pictureIsDoubledPixelForPixel();
    void clicksLandOnTheirCells();
};

void TstScaling::pictureIsDoubledPixelForPixel()
{
    MainWindow window(*m_audio, std::make_unique<Random>(4));
    window.startUp();
    window.newGameAction()->trigger();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.devicePixelRatio(), 2.0);
    QCOMPARE(window.centralWidget()->size(), QSize(367, 241));

    Image *block = firstTopBlock(window);
    QVERIFY(block);
    const QImage shown = block->grab().toImage();
    QCOMPARE(shown.size(), QSize(120, 120));
    const int index = int(std::find(window.blocks().begin(), window.blocks().end(), block) - window.blocks().begin());
    const QImage tile = QImage(QStringLiteral(VORMAT_PICTURES_DIR "/block%1.png").arg(Game::blockValue(index)))
                                .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            QCOMPARE(QColor(shown.pixel(x, y)), QColor(tile.pixel(x / 2, y / 2)));
}

void TstScaling::clicksLandOnTheirCells()
{
    std::vector<bool> inPlay(25, false);
    Cells cells(25, {0, 0});
    for (int i = 0; i < 9; ++i) {  // the nines, one a cell
        inPlay[Ysi1 + i] = true;
        cells[Ysi1 + i] = {i % 3, i / 3};
    }
    const auto started = startedGame(inPlay, cells);
    MainWindow &window = *started;

    // Corners and centres of cells, each taking that cell's nine; four nines
    // stay below the target of 45.
    const QList<QPoint> points = {cellCentre(0, 0) + QPoint(-30, -30), cellCentre(1, 0),
                                  cellCentre(2, 0) + QPoint(29, 29), cellCentre(0, 1) + QPoint(29, -30)};
    int expectedSum = 0;
    for (const QPoint &point : points) {
        const int column = (point.x() - 8) / 64, row = (point.y() - 8) / 64;
        QVERIFY(topBlockAt(window, column, row));
        clickBoard(window, point);
        expectedSum += 9;
        QCOMPARE(window.game().sum(), expectedSum);
        QCOMPARE(topBlockAt(window, column, row), nullptr);
    }
    clickBoard(window, QPoint(71, 71));  // the gap between four cells
    QCOMPARE(window.game().sum(), expectedSum);
}

QTEST_MAIN(TstScaling)
#include "tst_scaling.moc"
