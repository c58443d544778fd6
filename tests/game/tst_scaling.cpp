// On a screen scaled twice (run with QT_SCALE_FACTOR=2): the window doubles,
// the pictures stay sharp pixel for pixel, and clicks still land on their cells.
#include "gamefixture.h"
#include "scriptedrandom.h"

#include <QMenuBar>
#include <QTest>

class ScalingTests : public QObject
{
    Q_OBJECT

private slots:
    void pictureIsDoubledPixelForPixel();
    void clicksLandOnTheirCells();
};

void ScalingTests::pictureIsDoubledPixelForPixel()
{
    SoundFolder sounds;
    ErrorLog errors;
    TForm1 form(std::make_unique<Random>(4));
    form.Uusi1->trigger();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.devicePixelRatio(), 2.0);
    QCOMPARE(form.centralWidget()->size(), QSize(367, 241));

    Image *block = nullptr;
    for (int cell = 0; cell < 9 && !block; ++cell)
        block = topBlockAt(form, cell % 3, cell / 3);
    QVERIFY(block);
    const QImage shown = block->grab().toImage();
    QCOMPARE(shown.size(), QSize(120, 120));
    const int index = int(std::find(form.blocks().begin(), form.blocks().end(), block) - form.blocks().begin());
    const QImage tile = QImage(QStringLiteral(VORMAT_PICTURES_DIR "/block%1.png").arg(TForm1::blockValue(index)))
                            .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            QCOMPARE(QColor(shown.pixel(x, y)), QColor(tile.pixel(x / 2, y / 2)));
    QVERIFY(errors.texts.isEmpty());
}

void ScalingTests::clicksLandOnTheirCells()
{
    SoundFolder sounds;
    ErrorLog errors;
    std::vector<bool> inPlay(25, false);
    std::vector<std::pair<int, int>> cells(25, {0, 0});
    for (int i = 0; i < 9; ++i) {  // the nines, one a cell
        inPlay[16 + i] = true;
        cells[16 + i] = {i % 3, i / 3};
    }
    auto random = std::make_unique<ScriptedRandom>(dealDraws({true}, {}));
    random->script(dealDraws(inPlay, cells));
    TForm1 form(std::move(random));
    form.Uusi1->trigger();

    // Corners and centres of cells, each taking that cell's nine; four nines
    // stay below the target of 45.
    const QList<QPoint> points = {cellCentre(0, 0) + QPoint(-30, -30), cellCentre(1, 0), cellCentre(2, 0) + QPoint(29, 29),
                                  cellCentre(0, 1) + QPoint(29, -30)};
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
    QVERIFY(errors.texts.isEmpty());
}

QTEST_MAIN(ScalingTests)
#include "tst_scaling.moc"
