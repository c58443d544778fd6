// Dealing through the window: start-up's hidden deal, and each deal shown on the
// board, from scripted draws and from many seeds.
#include "gamefixture.h"
#include "platform/image.h"
#include "scriptedrandom.h"

#include <QTest>

class TstDealing : public GameFixture
{
    Q_OBJECT

private slots:
    void startUpDealsOnceBehindHiddenPanels();
    void startUpScoresOnFromTheLoadedScore();
    void boardShowsTheDeal_data();
    void boardShowsTheDeal();
    void manySeedsPlayedByClicksShowTheGame();
};

namespace {
std::unique_ptr<ScriptedRandom> scripted(const std::vector<int> &draws, ScriptedRandom **view)
{
    auto random = std::make_unique<ScriptedRandom>(draws);
    *view = random.get();
    return random;
}

std::vector<int> oneDealOfDraws()
{
    std::vector<int> asked(25, 2);
    asked.insert(asked.end(), 50, 3);
    return asked;
}
}  // namespace

void TstDealing::startUpDealsOnceBehindHiddenPanels()
{
    ScriptedRandom *random;
    MainWindow window(*m_audio, scripted(dealDraws({true, true, false, true}, {}), &random));
    window.startUp();

    QVERIFY(m_errors.texts.isEmpty());
    QCOMPARE(random->randomizeCount, 1);
    QCOMPARE(random->asked, oneDealOfDraws());
    QCOMPARE(window.game().level(), 1);
    QCOMPARE(window.game().target(), 15);
    QCOMPARE(window.game().score(), 10);
    QVERIFY(window.board()->isHidden());
    QVERIFY(window.scorePanel()->isHidden());
    QVERIFY(window.cues().startCue()->isPlaying());
    QCOMPARE(labels(window), counters(window));
}

// A first deal with nothing in play is judged met inside start-up: the 50 points
// are added to the score the game was loaded with, and start-up sets no score
// after it.
void TstDealing::startUpScoresOnFromTheLoadedScore()
{
    ScriptedRandom *random;
    MainWindow window(*m_audio, scripted(dealDraws({}, {}), &random));
    window.startUp();
    random->script(dealDraws({true}, {}));

    QVERIFY(m_errors.texts.isEmpty());
    QCOMPARE(window.game().score(), 60);
    QCOMPARE(window.game().level(), 2);
    QCOMPARE(labels(window).score, QStringLiteral("60"));
    QVERIFY(window.cues().hitCue()->isPlaying());
    QVERIFY(window.board()->isHidden());
}

void TstDealing::boardShowsTheDeal_data()
{
    addDealRows();
}

// The board shows the game's deal: each block image in its block's cell, shown
// while the block is on the board.
void TstDealing::boardShowsTheDeal()
{
    QFETCH(std::vector<bool>, inPlay);
    QFETCH(Cells, cells);
    inPlay.resize(25, false);

    const auto started = startedGame(inPlay, cells);
    const MainWindow &window = *started;
    const int count = int(std::count(inPlay.begin(), inPlay.end(), true));
    QCOMPARE(window.game().target(), 5 * count);
    QCOMPARE(window.game().level(), 1);
    for (int i = 0; i < 25; ++i) {
        Image *block = window.block(i);
        QCOMPARE(!block->isHidden(), bool(inPlay[i]));
        QCOMPARE(block->pos(), QPoint(64 * cells[i].first + 8, 64 * cells[i].second + 8));
    }
    QCOMPARE(labels(window), counters(window));
}

// Whole games from many seeds, played by clicking cells at random through the window:
// after every click the labels show the game's counters, a click on an empty cell
// changes nothing, and the board is hidden at game over alone (only an overshoot from
// 10 ends a game, at -15). The rules' own invariants are the rules' test's.
void TstDealing::manySeedsPlayedByClicksShowTheGame()
{
    int taken = 0, gamesOver = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        MainWindow window(*m_audio, std::make_unique<Random>(seed));
        window.startUp();
        Random hand(seed + 1000);
        window.newGameAction()->trigger();
        for (int click = 0; click < 150 && !window.board()->isHidden(); ++click) {
            const int column = hand.random(3), row = hand.random(3);
            const bool blockThere = topBlockAt(window, column, row) != nullptr;
            const Labels before = labels(window);
            clickBoard(window, cellCentre(column, row));

            if (!blockThere)
                QCOMPARE(labels(window), before);
            else
                ++taken;
            QCOMPARE(labels(window), counters(window));
            QCOMPARE(window.board()->isHidden(), window.game().score() == -15);
        }
        gamesOver += window.board()->isHidden();
        QVERIFY(m_errors.texts.isEmpty());
    }
    // The games really were played: blocks taken, and games lost.
    QVERIFY(taken > 300);
    QVERIFY(gamesOver > 0);
    qInfo("%d blocks taken, %d games lost", taken, gamesOver);
}

QTEST_MAIN(TstDealing)
#include "tst_dealing.moc"
