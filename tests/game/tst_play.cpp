// Playing through the window: clicks at pixel positions of the board reach the
// topmost shown block of a cell, and the labels tell the player what happened.
#include "audio/mediaplayer.h"
#include "gamefixture.h"
#include "platform/image.h"
#include "scriptedrandom.h"
#include "wavefixtures.h"

#include <QTest>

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
    void newGame_data();
    void newGame();
    void takenBlocksStayAtTheBottom();

private:
    ScriptedRandom *m_random = nullptr;
    std::unique_ptr<MainWindow> m_window;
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
    m_window.reset();  // before the fixture's folder and error log go
    GameFixture::cleanup();
}

// In the first stacking order VIISI1 lies above KOLMO1 above YKKONEN, with
// KOLMO2 and KOLMO3 between them; those two are out of play, so passed over.
// YSI2, in a cell of its own, keeps the level going once the cell is empty.
void TstPlay::clickTakesTheTopmostShownBlock()
{
    Cells cells(25, {1, 0});
    cells[Ysi2] = {2, 2};
    m_window = startedGame(only({Ykkonen, Kolmo1, Viisi1, Ysi1, Ysi2}), cells);
    MainWindow &window = *m_window;
    QCOMPARE(window.game().target(), 25);

    QCOMPARE(topBlockAt(window, 1, 0), window.block(Ysi1));
    clickBoard(window, cellCentre(1, 0));
    QCOMPARE(labels(window).sum, QStringLiteral("9"));
    QVERIFY(clickCueStarted(*window.cues().clickCue()));
    QVERIFY(window.block(Ysi1)->isHidden());
    QCOMPARE(topBlockAt(window, 1, 0), window.block(Viisi1));

    clickBoard(window, cellCentre(1, 0) + QPoint(-29, 29));  // a block's corner pixel counts too
    QCOMPARE(labels(window).sum, QStringLiteral("14"));
    clickBoard(window, cellCentre(1, 0));
    QCOMPARE(labels(window).sum, QStringLiteral("17"));
    QCOMPARE(topBlockAt(window, 1, 0), window.block(Ykkonen));
    clickBoard(window, cellCentre(1, 0));
    QCOMPARE(labels(window).sum, QStringLiteral("18"));

    // The last block of the cell is gone: the board's background shows.
    QCOMPARE(topBlockAt(window, 1, 0), nullptr);
    QCOMPARE(window.game().level(), 1);
    QCOMPARE(labels(window), counters(window));
}

void TstPlay::clickOnAnEmptyCellDoesNothing()
{
    m_window = startedGame(only({Viisi1, Viisi2}), Cells(25, {0, 0}));
    MainWindow &window = *m_window;
    const Labels before = labels(window);
    clickBoard(window, cellCentre(2, 2));
    clickBoard(window, QPoint(4, 4));                      // the board's bevel
    clickBoard(window, cellCentre(0, 0) + QPoint(32, 0));  // the gap beside a block
    QCOMPARE(labels(window), before);
    QCOMPARE(window.game().sum(), 0);
    QVERIFY(!window.block(Viisi1)->isHidden() && !window.block(Viisi2)->isHidden());
}

// A click while the click cue sounds lets it carry on from where it stands: its
// position never goes back. The cue lasts ten seconds, far beyond the buffers played.
void TstPlay::rapidClicksDoNotRestartTheClickCue()
{
    m_sounds->write(QStringLiteral("vink.wav"), wave::tone(10 * 48000, 6000));
    m_window = startedGame(only({Ykkonen, Kolmo1, Viisi1}), Cells(25, {0, 0}));
    const MediaPlayer &cue = *m_window->cues().clickCue();
    clickBoard(*m_window, cellCentre(0, 0));
    QVERIFY(cue.isPlaying());
    playBuffers(4);
    const qint64 reached = cue.position();
    QVERIFY(reached > 0);

    clickBoard(*m_window, cellCentre(0, 0));
    QCOMPARE(m_window->game().sum(), 8);
    QVERIFY(cue.isPlaying());
    QCOMPARE(cue.position(), reached);
    playBuffers(1);
    QCOMPARE(cue.position(), reached + AudioSystem::bufferFrames);
}

void TstPlay::judging_data()
{
    QTest::addColumn<std::vector<bool>>("inPlay");
    QTest::addColumn<std::vector<int>>("clicks");  // cells to click, numbered along the rows
    QTest::addColumn<int>("score");
    QTest::addColumn<CueOf>("cue");

    // The blocks in play lie one to a cell, in index order along the rows. Each way a
    // level ends once: how the rules judge every case is the rules' own test; the
    // window adds the cue each outcome plays and the labels that follow.
    QTest::newRow("met") << only({Ykkonen, Seitse1, Seitse2, Ysi1, Ysi2}) << std::vector<int>{1, 3, 4} << 60
                         << &SoundCues::hitCue;
    QTest::newRow("passed") << only({Ykkonen, Seitse1, Ysi1}) << std::vector<int>{2, 1} << -15
                            << &SoundCues::overshootCue;
}

void TstPlay::judging()
{
    QFETCH(std::vector<bool>, inPlay);
    QFETCH(std::vector<int>, clicks);
    QFETCH(int, score);
    QFETCH(CueOf, cue);

    m_window = startedGame(inPlay, oneACell(inPlay));
    MainWindow &window = *m_window;

    for (int c : clicks)
        clickBoard(window, cellCentre(c % 3, c / 3));

    QCOMPARE(window.game().score(), score);
    QCOMPARE(window.game().level(), 2);  // judged, and the next level dealt at once
    QCOMPARE(window.game().sum(), 0);
    QCOMPARE(labels(window), counters(window));
    QVERIFY((window.cues().*cue)()->isPlaying());
    // The click cue is cut off and rewound when the level ends.
    QVERIFY(!window.cues().clickCue()->isPlaying());
    QCOMPARE(window.cues().clickCue()->position(), 0);
}

void TstPlay::overshootFromTenEndsTheGame()
{
    Cells cells(25, {2, 2});
    cells[Ysi1] = {0, 0};
    cells[Ysi2] = {0, 1};
    m_window = startedGame(only({Ysi1, Ysi2}), cells);
    MainWindow &window = *m_window;
    clickBoard(window, cellCentre(0, 0));
    QVERIFY(!window.board()->isHidden());
    clickBoard(window, cellCentre(0, 1));

    QCOMPARE(labels(window).score, QStringLiteral("-15"));
    QVERIFY(window.board()->isHidden());
    QVERIFY(!window.scorePanel()->isHidden());
    QCOMPARE(labels(window).level, QStringLiteral("2"));  // the level dealt as the game ended
    QCOMPARE(labels(window).sum, QStringLiteral("0"));
    QCOMPARE(labels(window), counters(window));
    // Nothing on the hidden board can be reached any more.
    QCOMPARE(window.childAt(window.board()->mapTo(&window, cellCentre(0, 0))), window.titlePicture());
}

void TstPlay::newGame_data()
{
    QTest::addColumn<int>("clicksFirst");  // clicks on cell (0, 0) before the new game
    QTest::addColumn<int>("top");          // on top of the new game's one cell: taken nines stay below
    QTest::newRow("from the title") << 0 << int(Ysi2);
    QTest::newRow("while playing") << 1 << int(Ysi1);
    QTest::newRow("after game over") << 2 << int(Kolmo1);
}

void TstPlay::newGame()
{
    QFETCH(int, clicksFirst);
    QFETCH(int, top);
    auto random = std::make_unique<ScriptedRandom>(dealDraws({true}, {}));
    m_random = random.get();
    m_window = std::make_unique<MainWindow>(*m_audio, std::move(random));
    m_window->startUp();
    if (clicksFirst > 0) {  // two nines against a target of 10: one click plays, two end the game
        m_random->script(dealDraws(only({Ysi1, Ysi2}), Cells(25, {0, 0})));
        m_window->newGameAction()->trigger();
    }
    for (int i = 0; i < clicksFirst; ++i)
        clickBoard(*m_window, cellCentre(0, 0));
    QCOMPARE(!m_window->board()->isHidden(), clicksFirst == 1);

    m_random->script(dealDraws(only({Viisi1}), Cells(25, {1, 1})));
    m_random->script(dealDraws(only({Kolmo1, Ysi1, Ysi2}), Cells(25, {2, 2})));
    m_window->newGameAction()->trigger();
    m_window->newGameAction()->trigger();  // twice in a row deals twice; the level stays 1

    const MainWindow &fresh = *m_window;
    QVERIFY(!fresh.board()->isHidden());
    QVERIFY(!fresh.scorePanel()->isHidden());
    QCOMPARE(labels(fresh), (Labels{"10", "1", "15", "0"}));
    QCOMPARE(labels(fresh), counters(fresh));
    QCOMPARE(topBlockAt(fresh, 2, 2), fresh.block(top));
}

// Taken blocks go to the bottom of the stack and stay there, across levels
// and new games: newer takes lie under older ones.
void TstPlay::takenBlocksStayAtTheBottom()
{
    m_window = startedGame(only({Ykkonen, Kolmo2, Viisi1}), Cells(25, {0, 0}), &m_random);
    MainWindow &window = *m_window;
    clickBoard(window, cellCentre(0, 0));  // VIISI1
    clickBoard(window, cellCentre(0, 0));  // KOLMO2
    m_random->script(dealDraws(only({Kolmo2, Viisi1, Viisi2}), Cells(25, {1, 1})));
    window.newGameAction()->trigger();

    const QObjectList stack = window.board()->children();
    QCOMPARE(stack.at(0), window.block(Kolmo2));
    QCOMPARE(stack.at(1), window.block(Viisi1));
    QCOMPARE(stack.at(2), window.block(Ykkonen));
    QCOMPARE(topBlockAt(window, 1, 1), window.block(Viisi2));
    clickBoard(window, cellCentre(1, 1));
    QCOMPARE(topBlockAt(window, 1, 1), window.block(Viisi1));
}

QTEST_MAIN(TstPlay)
#include "tst_play.moc"
