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
    TForm1 form(std::make_unique<Random>(4));
    form.Uusi1->trigger();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.devicePixelRatio(), 2.0);
    QCOMPARE(form.centralWidget()->size(), QSize(367, 241));

    Image *block = firstTopBlock(form);
    QVERIFY(block);
    const QImage shown = block->grab().toImage();
    QCOMPARE(shown.size(), QSize(120, 120));
    const int index = int(std::find(form.blocks().begin(), form.blocks().end(), block) - form.blocks().begin());
    const QImage tile = QImage(QStringLiteral(VORMAT_PICTURES_DIR "/block%1.png").arg(TForm1::blockValue(index)))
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
    const auto game = startedGame(inPlay, cells);
    TForm1 &form = *game;

    // Corners and centres of cells, each taking that cell's nine; four nines
    // stay below the target of 45.
    const QList<QPoint> points = {cellCentre(0, 0) + QPoint(-30, -30), cellCentre(1, 0),
                                  cellCentre(2, 0) + QPoint(29, 29), cellCentre(0, 1) + QPoint(29, -30)};
    int expectedSum = 0;
    for (const QPoint &point : points) {
        const int column = (point.x() - 8) / 64, row = (point.y() - 8) / 64;
        QVERIFY(topBlockAt(form, column, row));
        clickBoard(form, point);
        expectedSum += 9;
        QCOMPARE(form.SUMMA, expectedSum);
        QCOMPARE(topBlockAt(form, column, row), nullptr);
    }
    clickBoard(form, QPoint(71, 71));  // the gap between four cells
    QCOMPARE(form.SUMMA, expectedSum);
}

QTEST_MAIN(TstScaling)
#include "tst_scaling.moc"
