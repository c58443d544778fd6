// Playing through the window: clicks at pixel positions of the board reach the
// topmost shown block of a cell, and the labels tell the player what happened.
#include "gamefixture.h"
#include "platform/audio/mediaplayer.h"
#include "platform/image.h"
#include "scriptedrandom.h"
#include "wavefixtures.h"

#include <QTest>

#include <limits>

class TstPlay : public GameFixture
{
    Q_OBJECT

private slots:
    void cleanup();

    void clickTakesTheTopmostShownBlock();
    void clickOnAnEmptyCellDoesNothing();
    void rapidClicksDoNotRestartTheClickCue();
    void judging_data();
    void judging();
    void overshootFromTenEndsTheGame();
    void scoreWrapsInsteadOfOverflowing();
    void newGame_data();
    void newGame();
    void takenBlocksStayAtTheBottom();
    void quitClosesTheWindow();

private:
    ScriptedRandom *m_random = nullptr;
    std::unique_ptr<TForm1> m_form;
};

namespace {
// The click cue was started by the last click: it sounds, or has already played through.
bool clickCueStarted(const MediaPlayer &cue)
{
    return cue.isPlaying() || (cue.position() > 0 && cue.position() == cue.length());
}
}  // namespace

void TstPlay::cleanup()
{
    m_form.reset();  // before the fixture's folder and error log go
    GameFixture::cleanup();
}

// In the first stacking order VIISI1 lies above KOLMO1 above YKKONEN, with
// KOLMO2 and KOLMO3 between them; those two are out of play, so passed over.
void TstPlay::clickTakesTheTopmostShownBlock()
{
    m_form = startedGame(only({Ykkonen, Kolmo1, Viisi1, Ysi1}), Cells(25, {1, 0}));
    TForm1 &form = *m_form;
    QCOMPARE(form.TAVOITE, 20);

    QCOMPARE(topBlockAt(form, 1, 0), form.YSI1);
    clickBoard(form, cellCentre(1, 0));
    QCOMPARE(labels(form).sum, QStringLiteral("9"));
    QVERIFY(clickCueStarted(*form.MediaPlayer4));
    QVERIFY(form.YSI1->isHidden());
    QCOMPARE(topBlockAt(form, 1, 0), form.VIISI1);

    clickBoard(form, cellCentre(1, 0) + QPoint(-29, 29));  // a block's corner pixel counts too
    QCOMPARE(labels(form).sum, QStringLiteral("14"));
    clickBoard(form, cellCentre(1, 0));
    QCOMPARE(labels(form).sum, QStringLiteral("17"));
    QCOMPARE(form.ARVO, 3);
    QCOMPARE(topBlockAt(form, 1, 0), form.YKKONEN);
    clickBoard(form, cellCentre(1, 0));
    QCOMPARE(labels(form).sum, QStringLiteral("18"));

    // The last block of the cell is gone: the board's background shows.
    QCOMPARE(topBlockAt(form, 1, 0), nullptr);
    QCOMPARE(form.KENTTA, 1);
    QCOMPARE(labels(form), counters(form));
}

void TstPlay::clickOnAnEmptyCellDoesNothing()
{
    m_form = startedGame(only({Viisi1, Viisi2}), Cells(25, {0, 0}));
    TForm1 &form = *m_form;
    const Labels before = labels(form);
    clickBoard(form, cellCentre(2, 2));
    clickBoard(form, QPoint(4, 4));                      // the board's bevel
    clickBoard(form, cellCentre(0, 0) + QPoint(32, 0));  // the gap beside a block
    QCOMPARE(labels(form), before);
    QCOMPARE(form.SUMMA, 0);
    QVERIFY(!form.VIISI1->isHidden() && !form.VIISI2->isHidden());
}

// A click while the click cue sounds lets it carry on from where it stands. The cue
// here lasts ten seconds, so that it is surely still sounding at the second click.
void TstPlay::rapidClicksDoNotRestartTheClickCue()
{
    sounds->write(QStringLiteral("vink.wav"), wave::tone(10 * 44100, 6000, 44100));
    m_form = startedGame(only({Ykkonen, Kolmo1, Viisi1}), Cells(25, {0, 0}));
    const MediaPlayer &cue = *m_form->MediaPlayer4;
    clickBoard(*m_form, cellCentre(0, 0));
    QVERIFY(cue.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(cue.position() > 0, 5000);
    const qint64 reached = cue.position();

    clickBoard(*m_form, cellCentre(0, 0));
    QCOMPARE(m_form->SUMMA, 8);
    QVERIFY(cue.isPlaying());
    QVERIFY2(cue.position() >= reached, "the click cue started over");
}

void TstPlay::judging_data()
{
    QTest::addColumn<std::vector<bool>>("inPlay");
    QTest::addColumn<std::vector<int>>("clicks");  // cells to click, numbered along the rows
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("cue");

    // The blocks in play lie one to a cell, in index order along the rows.
    QTest::newRow("met exactly") << only({Viisi1, Viisi2}) << std::vector<int>{0, 1} << 60
                                 << QStringLiteral("MediaPlayer2");
    QTest::newRow("met with blocks left") << only({Ykkonen, Seitse1, Seitse2, Ysi1, Ysi2}) << std::vector<int>{1, 3, 4}
                                          << 60 << QStringLiteral("MediaPlayer2");
    QTest::newRow("passed by one") << only({Ykkonen, Seitse1, Ysi1}) << std::vector<int>{2, 1} << -15
                                   << QStringLiteral("MediaPlayer1");
    QTest::newRow("passed by far") << only({Ysi1, Ysi2}) << std::vector<int>{0, 1} << -15
                                   << QStringLiteral("MediaPlayer1");
}

void TstPlay::judging()
{
    QFETCH(std::vector<bool>, inPlay);
    QFETCH(std::vector<int>, clicks);
    QFETCH(int, score);
    QFETCH(QString, cue);

    Cells cells(25, {2, 2});
    int cell = 0;
    for (int i = 0; i < 25; ++i)
        if (inPlay[i]) {
            cells[i] = {cell % 3, cell / 3};
            ++cell;
        }
    m_form = startedGame(inPlay, cells);
    TForm1 &form = *m_form;

    for (int c : clicks)
        clickBoard(form, cellCentre(c % 3, c / 3));

    QCOMPARE(form.PISTEET, score);
    QCOMPARE(form.KENTTA, 2);  // judged, and the next level dealt at once
    QCOMPARE(form.SUMMA, 0);
    QCOMPARE(labels(form), counters(form));
    auto *played = form.findChild<MediaPlayer *>(cue);
    QVERIFY(played->isPlaying());
    // The click cue is cut off and rewound when the level ends.
    QVERIFY(!form.MediaPlayer4->isPlaying());
    QCOMPARE(form.MediaPlayer4->position(), 0);
}

void TstPlay::overshootFromTenEndsTheGame()
{
    Cells cells(25, {2, 2});
    cells[Ysi1] = {0, 0};
    cells[Ysi2] = {0, 1};
    m_form = startedGame(only({Ysi1, Ysi2}), cells);
    TForm1 &form = *m_form;
    clickBoard(form, cellCentre(0, 0));
    QVERIFY(!form.Panel1->isHidden());
    clickBoard(form, cellCentre(0, 1));

    QCOMPARE(labels(form).score, QStringLiteral("-15"));
    QVERIFY(form.Panel1->isHidden());
    QVERIFY(!form.Panel2->isHidden());
    QCOMPARE(labels(form).level, QStringLiteral("2"));  // the level dealt as the game ended
    QCOMPARE(labels(form).sum, QStringLiteral("0"));
    QCOMPARE(labels(form), counters(form));
    // Nothing on the hidden board can be reached any more.
    QCOMPARE(form.window()->childAt(form.Panel1->mapTo(&form, cellCentre(0, 0))), form.Image1);
}

// Far beyond any real game, but a score never overflows: it wraps around.
void TstPlay::scoreWrapsInsteadOfOverflowing()
{
    m_form = startedGame(only({Viisi1, Viisi2}), Cells(25, {0, 0}));
    TForm1 &form = *m_form;
    form.PISTEET = std::numeric_limits<std::int32_t>::max() - 9;
    form.KENTTA = std::numeric_limits<std::int32_t>::max();
    clickBoard(form, cellCentre(0, 0));
    clickBoard(form, cellCentre(0, 0));
    QCOMPARE(form.PISTEET, std::numeric_limits<std::int32_t>::min() + 40);
    QCOMPARE(form.KENTTA, std::numeric_limits<std::int32_t>::min());
    QCOMPARE(labels(form), counters(form));
    QVERIFY(form.Panel1->isHidden());
}

void TstPlay::newGame_data()
{
    QTest::addColumn<int>("clicksFirst");  // clicks on cell (0, 0) before the new game
    QTest::addColumn<QString>("top");      // on top of the new game's one cell: taken nines stay below
    QTest::newRow("from the title") << 0 << "YSI2";
    QTest::newRow("while playing") << 1 << "YSI1";
    QTest::newRow("after game over") << 2 << "KOLMO1";
}

void TstPlay::newGame()
{
    QFETCH(int, clicksFirst);
    QFETCH(QString, top);
    auto random = std::make_unique<ScriptedRandom>(dealDraws({true}, {}));
    m_random = random.get();
    m_form = std::make_unique<TForm1>(std::move(random));
    if (clicksFirst > 0) {  // two nines against a target of 10: one click plays, two end the game
        m_random->script(dealDraws(only({Ysi1, Ysi2}), Cells(25, {0, 0})));
        m_form->Uusi1->trigger();
    }
    for (int i = 0; i < clicksFirst; ++i)
        clickBoard(*m_form, cellCentre(0, 0));
    QCOMPARE(!m_form->Panel1->isHidden(), clicksFirst == 1);

    m_random->script(dealDraws(only({Viisi1}), Cells(25, {1, 1})));
    m_random->script(dealDraws(only({Kolmo1, Ysi1, Ysi2}), Cells(25, {2, 2})));
    m_form->Uusi1->trigger();
    m_form->Uusi1->trigger();  // twice in a row deals twice; the level stays 1

    const TForm1 &fresh = *m_form;
    QVERIFY(!fresh.Panel1->isHidden());
    QVERIFY(!fresh.Panel2->isHidden());
    QCOMPARE(labels(fresh), (Labels{"10", "1", "15", "0"}));
    QCOMPARE(labels(fresh), counters(fresh));
    QCOMPARE(topBlockAt(fresh, 2, 2)->objectName(), top);
}

// Taken blocks go to the bottom of the stack and stay there, across levels
// and new games: newer takes lie under older ones.
void TstPlay::takenBlocksStayAtTheBottom()
{
    m_form = startedGame(only({Ykkonen, Kolmo2, Viisi1}), Cells(25, {0, 0}), &m_random);
    TForm1 &form = *m_form;
    clickBoard(form, cellCentre(0, 0));  // VIISI1
    clickBoard(form, cellCentre(0, 0));  // KOLMO2
    m_random->script(dealDraws(only({Kolmo2, Viisi1, Viisi2}), Cells(25, {1, 1})));
    form.Uusi1->trigger();

    const QObjectList stack = form.Panel1->children();
    QCOMPARE(stack.at(0), form.KOLMO2);
    QCOMPARE(stack.at(1), form.VIISI1);
    QCOMPARE(stack.at(2), form.YKKONEN);
    QCOMPARE(topBlockAt(form, 1, 1), form.VIISI2);
    clickBoard(form, cellCentre(1, 1));
    QCOMPARE(topBlockAt(form, 1, 1), form.VIISI1);
}

void TstPlay::quitClosesTheWindow()
{
    m_form = startedGame(only({Viisi1}), {});
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->Lopeta1->trigger();
    QVERIFY(!m_form->isVisible());
}

QTEST_MAIN(TstPlay)
#include "tst_play.moc"
