// The rules core on its own, with no window, display or sound: deals from scripted
// draws, taking and judging, the stacking order, what a failing cue leaves behind,
// and the invariants over many seeded games.
#include "rules/cues.h"
#include "rules/game.h"
#include "rules/gameview.h"
#include "rules/random.h"
#include "scriptedrandom.h"

#include <QTest>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// The cues asked for, in order; the one named in failing throws instead, as a
// closed media player does, after it has been recorded.
class RecordingCues : public Cues
{
public:
    std::vector<std::string> played;
    std::string failing;

    void playStart() override { cue("start"); }
    void playClick() override { cue("click"); }
    void stopClick() override { cue("stop click"); }
    void playHit() override { cue("hit"); }
    void playOvershoot() override { cue("overshoot"); }

private:
    void cue(const std::string &name)
    {
        played.push_back(name);
        if (name == failing)
            throw std::runtime_error("No MCI device open");
    }
};

// What a display would show: the last value told of each counter; and what the
// rules said happened, in order.
class RecordingView : public GameView
{
public:
    Game::Counters shown{.score = -1, .level = -1, .target = -1, .sum = -1};
    int boardChanges = 0;
    int gameOvers = 0;
    std::vector<std::string> events;

    void scoreChanged(std::int32_t score) override { shown.score = score; }
    void levelChanged(std::int32_t level) override { shown.level = level; }
    void targetChanged(std::int32_t target) override { shown.target = target; }
    void sumChanged(std::int32_t sum) override { shown.sum = sum; }
    void boardChanged() override { ++boardChanges; }
    void blockTaken(int block, int value) override
    {
        events.push_back("taken " + std::to_string(block) + " worth " + std::to_string(value));
    }
    void levelEnded(const LevelEnd &end) override
    {
        const char *how[] = {"met", "passed", "ran out"};
        events.push_back(std::string("level ") + how[int(end.outcome)] + " " + std::to_string(end.points) + ", score "
                         + std::to_string(end.score));
    }
    void levelDealt(std::int32_t level, std::int32_t target) override
    {
        events.push_back("dealt " + std::to_string(level) + ", target " + std::to_string(target));
    }
    void gameOver() override
    {
        ++gameOvers;
        events.push_back("game over");
    }
};

// The player takes a block by the cell it shows in, the one way the rules take one.
void take(Game &game, int block)
{
    game.takeTop(game.cellOf(block));
}

// A game of the game's own generator on a seed, past start-up and a new game.
struct SeededGame
{
    Random random;
    RecordingCues cues;
    RecordingView view;
    Game game{random, cues};

    explicit SeededGame(std::uint32_t seed)
        : random(seed)
    {
        game.setView(&view);
        game.start();
        game.newGame();
    }
};

// The blocks the player sees, and those of them that keep the sum within the target.
struct Choices
{
    std::vector<int> tops, safe;
};

Choices choices(const Game &game)
{
    Choices found;
    for (int cell = 0; cell < 9; ++cell)
        if (const int top = game.topBlockAt({cell % 3, cell / 3}); top >= 0) {
            found.tops.push_back(top);
            if (game.sum() + Game::blockValue(top) <= game.target())
                found.safe.push_back(top);
        }
    return found;
}

using Cues_ = std::vector<std::string>;

std::vector<int> oneDealOfBounds()
{
    std::vector<int> bounds(25, 2);
    bounds.insert(bounds.end(), 50, 3);
    return bounds;
}

// A game with its parts, started anew on the deal given, past a start-up deal
// that has only the one in play; the records start after the new game.
struct Table
{
    ScriptedRandom random{dealDraws({true}, {})};
    RecordingCues cues;
    RecordingView view;
    Game game{random, cues};

    Table(const std::vector<bool> &inPlay, const Cells &cells)
    {
        game.setView(&view);
        game.start();
        random.script(dealDraws(inPlay, cells));
        game.newGame();
        cues.played.clear();
        random.asked.clear();
    }
};

}  // namespace

class TstGame : public QObject
{
    Q_OBJECT

private slots:
    void startUpPlaysTheStartCueThenDealsUnseen();
    void dealFollowsTheDraws_data();
    void dealFollowsTheDraws();
    void levelWithNothingInPlayIsMetAtOnce();
    void judging_data();
    void judging();
    void overshootFromTenEndsTheGame();
    void scoreAndLevelWrapInsteadOfOverflowing();
    void newGameStartsAfreshButKeepsTheStack();
    void topBlockIsTheLastOnTheBoardInItsCell();
    void onlyATopBlockCanBeTaken();
    void takenBlocksStayAtTheBottom();
    void failingCueStopsTheRuleThere_data();
    void failingCueStopsTheRuleThere();
    void manySeedsKeepTheInvariants();
    void rulesTellWhatHappened_data();
    void rulesTellWhatHappened();
    void levelThatRunsOutEndsWithoutPoints();
    void everyLevelEnds();
};

void TstGame::startUpPlaysTheStartCueThenDealsUnseen()
{
    ScriptedRandom random(dealDraws({true, true, false, true}, {}));
    RecordingCues cues;
    RecordingView view;
    Game game(random, cues);
    game.setView(&view);
    QCOMPARE(game.counters(), Game::Counters{});
    QVERIFY(random.asked.empty() && cues.played.empty());  // nothing before start-up
    // Bottom to top; the threes, sevens and nines lie partly reversed.
    const std::array<int, Game::blockCount> firstStack = {
            Ykkonen, Kolmo2,  Kolmo1,  Kolmo3,  Viisi1,  Viisi2,  Viisi3,  Viisi4, Viisi5,
            Seitse1, Seitse2, Seitse7, Seitse6, Seitse5, Seitse4, Seitse3, Ysi1,   Ysi2,
            Ysi7,    Ysi6,    Ysi5,    Ysi4,    Ysi3,    Ysi8,    Ysi9,
    };
    QCOMPARE(game.stackingOrder(), firstStack);

    game.start();
    QCOMPARE(cues.played, Cues_{"start"});
    QCOMPARE(random.asked, oneDealOfBounds());
    QCOMPARE(game.counters(), (Game::Counters{.score = 10, .level = 1, .target = 15, .sum = 0}));
    QCOMPARE(view.shown, (Game::Counters{.score = -1, .level = 1, .target = 15, .sum = 0}));  // the score as loaded
}

void TstGame::dealFollowsTheDraws_data()
{
    addDealRows();
}

// A coin per block in index order, then a column and a row per block; blocks
// out of play get a cell too.
void TstGame::dealFollowsTheDraws()
{
    QFETCH(std::vector<bool>, inPlay);
    QFETCH(Cells, cells);
    inPlay.resize(25, false);
    ScriptedRandom random(dealDraws({true}, {}));
    RecordingCues cues;
    Game game(random, cues);
    game.start();
    random.asked.clear();
    random.script(dealDraws(inPlay, cells));
    game.newGame();

    QCOMPARE(random.asked, oneDealOfBounds());
    const int count = int(std::count(inPlay.begin(), inPlay.end(), true));
    QCOMPARE(game.counters(), (Game::Counters{.score = 10, .level = 1, .target = 5 * count, .sum = 0}));
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(game.isOnBoard(i), bool(inPlay[i]));
        QCOMPARE(game.cellOf(i), (Game::Cell{cells[i].first, cells[i].second}));
    }
}

// A level whose every coin says "out" has target 0 = sum: it is judged met as
// it is dealt, scores 50 and deals again, all in one go.
void TstGame::levelWithNothingInPlayIsMetAtOnce()
{
    Table table({true}, {});
    table.random.script(dealDraws({}, {}));
    table.random.script(dealDraws({false, false, false, false, true}, Cells(25, {1, 1})));
    table.game.newGame();

    std::vector<int> twoDeals = oneDealOfBounds();
    twoDeals.insert(twoDeals.end(), twoDeals.begin(), twoDeals.end());
    QCOMPARE(table.random.asked, twoDeals);
    QCOMPARE(table.game.counters(), (Game::Counters{.score = 60, .level = 2, .target = 5, .sum = 0}));
    QVERIFY(table.game.isOnBoard(Viisi1));
    QCOMPARE(table.cues.played, (Cues_{"start", "stop click", "hit"}));
    QCOMPARE(table.view.shown, table.game.counters());
}

void TstGame::judging_data()
{
    QTest::addColumn<std::vector<bool>>("inPlay");
    QTest::addColumn<std::vector<int>>("taken");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("met exactly") << only({Viisi1, Viisi2}) << std::vector<int>{Viisi1, Viisi2} << 60 << "hit";
    QTest::newRow("met with blocks left")
            << only({Ykkonen, Seitse1, Seitse2, Ysi1, Ysi2}) << std::vector<int>{Seitse1, Ysi1, Ysi2} << 60 << "hit";
    QTest::newRow("passed by one") << only({Ykkonen, Seitse1, Ysi1}) << std::vector<int>{Ysi1, Seitse1} << -15
                                   << "overshoot";
    QTest::newRow("passed by far") << only({Ysi1, Ysi2}) << std::vector<int>{Ysi1, Ysi2} << -15 << "overshoot";
}

// Meeting the target gains 50 and passing it by any amount costs 25; either way
// the next level is dealt before the click cue is stopped and the outcome sounds.
void TstGame::judging()
{
    QFETCH(std::vector<bool>, inPlay);
    QFETCH(std::vector<int>, taken);
    QFETCH(int, score);
    QFETCH(QString, outcome);
    Table table(inPlay, oneACell(inPlay));

    for (int block : taken)
        take(table.game, block);

    QCOMPARE(table.game.score(), score);
    QCOMPARE(table.game.level(), 2);
    QCOMPARE(table.game.sum(), 0);
    QCOMPARE(table.random.asked.size(), oneDealOfBounds().size());
    Cues_ expected(taken.size(), "click");
    expected.insert(expected.end(), {"stop click", outcome.toStdString()});
    QCOMPARE(table.cues.played, expected);
    QCOMPARE(table.view.shown, table.game.counters());
}

// From the starting score one overshoot leaves -15: the game is over at once,
// with the level dealt behind it.
void TstGame::overshootFromTenEndsTheGame()
{
    Table table(only({Ysi1, Ysi2}), Cells(25, {0, 0}));
    table.random.script(dealDraws(only({Viisi1}), {}));
    take(table.game, Ysi2);
    QCOMPARE(table.view.gameOvers, 0);
    take(table.game, Ysi1);

    QCOMPARE(table.game.score(), -15);
    QVERIFY(table.view.gameOvers > 0);
    QCOMPARE(table.view.shown, (Game::Counters{.score = -15, .level = 2, .target = 5, .sum = 0}));
}

// Far beyond any real game, but a score or a level never overflows: it wraps.
void TstGame::scoreAndLevelWrapInsteadOfOverflowing()
{
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    ScriptedRandom random(dealDraws(only({Viisi1, Viisi2}), {}));
    RecordingCues cues;
    Game game(random, cues, {.score = max - 9, .level = max - 1});
    game.start();
    QCOMPARE(game.level(), max);
    take(game, Viisi2);  // above VIISI1 in their cell
    take(game, Viisi1);

    QCOMPARE(game.score(), std::numeric_limits<std::int32_t>::min() + 40);
    QCOMPARE(game.level(), std::numeric_limits<std::int32_t>::min());
}

// A new game, also in the middle of one and twice in a row, starts from the
// starting score at level 1; only the stacking order is left as play left it.
void TstGame::newGameStartsAfreshButKeepsTheStack()
{
    Table table(only({Ykkonen, Kolmo1, Ysi1, Ysi2}), Cells(25, {0, 0}));
    take(table.game, Ysi2);  // the top two of the cell
    take(table.game, Ysi1);
    const auto stack = table.game.stackingOrder();

    table.random.script(dealDraws(only({Viisi1}), {}));
    table.random.script(dealDraws(only({Kolmo1, Ysi1, Ysi2}), {}));
    table.game.newGame();
    table.game.newGame();

    QCOMPARE(table.game.counters(), (Game::Counters{.score = 10, .level = 1, .target = 15, .sum = 0}));
    QCOMPARE(table.view.shown, table.game.counters());
    QCOMPARE(table.game.stackingOrder(), stack);
    QCOMPARE(table.cues.played, (Cues_{"click", "click", "start", "start"}));
}

void TstGame::topBlockIsTheLastOnTheBoardInItsCell()
{
    // In the first stacking order KOLMO1 lies above KOLMO2, and both under KOLMO3.
    Table table(only({Kolmo1, Kolmo2, Viisi1}), Cells{{2, 2}, {1, 0}, {1, 0}, {1, 0}, {0, 1}});
    QCOMPARE(table.game.topBlockAt({1, 0}), int(Kolmo1));  // KOLMO3 is out of play
    QCOMPARE(table.game.topBlockAt({0, 1}), int(Viisi1));
    QCOMPARE(table.game.topBlockAt({2, 2}), -1);  // only blocks out of play lie there
    QCOMPARE(table.game.topBlockAt({0, 0}), -1);

    take(table.game, Kolmo1);
    QCOMPARE(table.game.topBlockAt({1, 0}), int(Kolmo2));
    take(table.game, Kolmo2);
    QCOMPARE(table.game.topBlockAt({1, 0}), -1);
}

// The rules decide what may be taken: the top block of a cell. A cell with none,
// or one off the board, is refused before a cue is asked for, and changes nothing.
void TstGame::onlyATopBlockCanBeTaken()
{
    const struct
    {
        const char *what;
        Game::Cell cell;
        int sum;
    } cases[] = {
            {"the top block of a cell of two", {1, 0}, 3},  // KOLMO1, above KOLMO2
            {"a cell with blocks out of play only", {2, 2}, 0},
            {"an empty cell", {0, 0}, 0},
            {"a cell off the board", {3, 0}, 0},
            {"a cell before the board", {0, -1}, 0},
    };
    for (const auto &attempt : cases) {
        // In the first stacking order KOLMO1 lies above KOLMO2; the rest is out of play.
        Table table(only({Kolmo1, Kolmo2}), Cells{{0, 1}, {1, 0}, {1, 0}});
        const auto stack = table.game.stackingOrder();
        table.game.takeTop(attempt.cell);
        QVERIFY2(table.game.sum() == attempt.sum, attempt.what);
        QVERIFY2(table.cues.played == (attempt.sum ? Cues_{"click"} : Cues_{}), attempt.what);
        QVERIFY2((table.game.stackingOrder() == stack) == (attempt.sum == 0), attempt.what);
    }
}

// A taken block goes to the very bottom, and nothing lifts it: in later levels
// and games, blocks taken longer ago lie above those taken since.
void TstGame::takenBlocksStayAtTheBottom()
{
    Table table(only({Ykkonen, Kolmo2, Viisi1}), Cells(25, {0, 0}));
    take(table.game, Viisi1);
    take(table.game, Kolmo2);
    table.random.script(dealDraws(only({Kolmo2, Viisi1, Viisi2}), Cells(25, {1, 1})));
    table.game.newGame();

    const auto &stack = table.game.stackingOrder();
    QCOMPARE(stack[0], int(Kolmo2));
    QCOMPARE(stack[1], int(Viisi1));
    QCOMPARE(stack[2], int(Ykkonen));
    QCOMPARE(stack[24], int(Ysi9));
    QCOMPARE(table.game.topBlockAt({1, 1}), int(Viisi2));
    take(table.game, Viisi2);
    QCOMPARE(table.game.topBlockAt({1, 1}), int(Viisi1));
}

void TstGame::failingCueStopsTheRuleThere_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("action");  // "take" takes a five of two, "new game"
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("sum");
    QTest::addColumn<int>("shownLevel");  // the last level told to the display
    QTest::addColumn<int>("fivesOnBoard");

    // A five is taken after one has been; the target is 10.
    QTest::newRow("click cue: nothing is taken") << "click"
                                                 << "take" << 10 << 1 << 5 << 1 << 1;
    QTest::newRow("stop click: after the score and the deal") << "stop click"
                                                              << "take" << 60 << 2 << 0 << 2 << 0;
    QTest::newRow("hit cue: after the score and the deal") << "hit"
                                                           << "take" << 60 << 2 << 0 << 2 << 0;
    // Only the level is reset before the start cue; the display still shows the old one.
    QTest::newRow("start cue: a new game resets only the level") << "start"
                                                                 << "new game" << 10 << 0 << 5 << 1 << 1;
}

// A cue that fails ends the rule at that call: what came before it is done and
// told, nothing after it happens.
void TstGame::failingCueStopsTheRuleThere()
{
    QFETCH(QString, failing);
    QFETCH(QString, action);
    QFETCH(int, score);
    QFETCH(int, level);
    QFETCH(int, sum);
    QFETCH(int, shownLevel);
    QFETCH(int, fivesOnBoard);
    Table table(only({Viisi1, Viisi2}), Cells(25, {0, 0}));
    take(table.game, Viisi2);
    table.random.script(dealDraws(only({Ysi1}), {}));  // the next level, if one is dealt
    table.cues.failing = failing.toStdString();
    const auto stack = table.game.stackingOrder();

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, action == "take" ? take(table.game, Viisi1) : table.game.newGame());

    QCOMPARE(table.cues.played.back(), failing.toStdString());
    QCOMPARE(table.game.score(), score);
    QCOMPARE(table.game.level(), level);
    QCOMPARE(table.game.sum(), sum);
    QCOMPARE(table.view.shown.level, shownLevel);
    QCOMPARE(table.view.shown.score, table.game.score());
    QCOMPARE(table.view.shown.sum, table.game.sum());
    QCOMPARE(int(table.game.isOnBoard(Viisi1)) + int(table.game.isOnBoard(Viisi2)), fivesOnBoard);
    // Only a block actually taken goes to the bottom.
    QCOMPARE(table.game.stackingOrder() == stack, failing == "click" || action == "new game");
    QCOMPARE(table.game.target(), level == 2 ? 5 : 10);  // 5 a block in play
}

// Whole games from many seeds keep the rules' invariants after every take, and
// the display is told every change. The player takes the top block of a cell,
// mostly one that keeps the sum within the target, and starts a new game when
// the game is over; a board is never left empty while the game goes on.
void TstGame::manySeedsKeepTheInvariants()
{
    int taken = 0, hits = 0, overshoots = 0, gamesOver = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SeededGame seeded(seed);
        Game &game = seeded.game;
        RecordingView &view = seeded.view;
        Random hand(seed + 1000);
        for (int step = 0; step < 300; ++step) {
            const auto [tops, safe] = choices(game);
            if (view.gameOvers > 0) {
                ++gamesOver;
                view.gameOvers = 0;
                game.newGame();
                continue;
            }
            QVERIFY(!tops.empty());
            const std::vector<int> &choice = !safe.empty() && hand.random(4) != 0 ? safe : tops;
            const int block = choice[hand.random(int(choice.size()))];
            const Game::Counters before = game.counters();
            std::vector<bool> onBoardBefore;
            for (int i = 0; i < Game::blockCount; ++i)
                onBoardBefore.push_back(game.isOnBoard(i));

            take(game, block);
            ++taken;

            QCOMPARE(game.stackingOrder()[0], block);
            auto sorted = game.stackingOrder();
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < Game::blockCount; ++i)
                QCOMPARE(sorted[i], i);
            QVERIFY(game.sum() <= game.target());
            QVERIFY(game.target() % 5 == 0 && game.target() >= 0 && game.target() <= 125);
            QCOMPARE(view.shown, game.counters());
            if (game.level() == before.level) {
                QCOMPARE(game.sum(), before.sum + Game::blockValue(block));
                QCOMPARE(game.score(), before.score);
                for (int i = 0; i < Game::blockCount; ++i)
                    QCOMPARE(game.isOnBoard(i), onBoardBefore[i] && i != block);
            } else {
                // -25, +50 or nothing for the level that ended, and +50 for each level
                // after it that had nothing in play.
                const std::int32_t change = game.score() - before.score;
                QVERIFY2(change >= -25 && change % 25 == 0, qPrintable(QString::number(change)));
                hits += change > 0 && change % 50 == 0;
                overshoots += change < 0 || change % 50 != 0;
            }
            // Every change is -25 or +50 from 10, so only an overshoot at 10 ends a game.
            if (view.gameOvers == 0)
                QVERIFY((game.score() - 10) % 25 == 0 && game.score() >= 10);
            else
                QCOMPARE(game.score(), -15);
        }
    }
    // The games really were played: blocks taken, targets met and games lost.
    qInfo("%d blocks taken, %d targets met, %d passed, %d games lost", taken, hits, overshoots, gamesOver);
    QVERIFY(taken > 50000 && hits > 1000 && overshoots > 1000 && gamesOver > 100);
}

// The rules say what happened as it happens: the block taken and its value, then
// how the level ended and the next one dealt; game over once, though the level
// dealt on the way judges it too.
void TstGame::rulesTellWhatHappened_data()
{
    QTest::addColumn<std::vector<bool>>("inPlay");
    QTest::addColumn<std::vector<int>>("taken");
    QTest::addColumn<std::vector<bool>>("next");  // the next level's blocks
    QTest::addColumn<std::vector<std::string>>("events");

    using Events = std::vector<std::string>;
    QTest::newRow("a take") << only({Viisi1, Ysi1}) << std::vector<int>{Ysi1} << only({}) << Events{"taken 16 worth 9"};
    QTest::newRow("met") << only({Viisi1, Viisi2}) << std::vector<int>{Viisi1, Viisi2} << only({Ysi1})
                         << Events{"taken 5 worth 5", "level met 50, score 60", "dealt 2, target 5"};
    QTest::newRow("met, and a level with nothing in play met as it is dealt")
            << only({Viisi1, Viisi2}) << std::vector<int>{Viisi1, Viisi2} << only({})
            << Events{"taken 5 worth 5", "level met 50, score 60", "dealt 2, target 0", "level met 50, score 110",
                      "dealt 3, target 5"};
    QTest::newRow("passed, and the game over")
            << only({Ysi1, Ysi2}) << std::vector<int>{Ysi1, Ysi2} << only({Viisi1})
            << Events{"taken 17 worth 9", "level passed -25, score -15", "dealt 2, target 5", "game over"};
    QTest::newRow("ran out") << only({Ykkonen, Kolmo1}) << std::vector<int>{Ykkonen, Kolmo1} << only({Viisi1})
                             << Events{"taken 1 worth 3", "level ran out 0, score 10", "dealt 2, target 5"};
}

void TstGame::rulesTellWhatHappened()
{
    QFETCH(std::vector<bool>, inPlay);
    QFETCH(std::vector<int>, taken);
    QFETCH(std::vector<bool>, next);
    QFETCH(std::vector<std::string>, events);
    Table table(inPlay, oneACell(inPlay));
    table.random.script(dealDraws(next, {}));
    table.random.script(dealDraws(only({Viisi1}), {}));  // after a level with nothing in play
    for (std::size_t i = 0; i + 1 < taken.size(); ++i)
        take(table.game, taken[i]);
    table.view.events.clear();

    take(table.game, taken.back());  // the take told

    QCOMPARE(table.view.events, events);
}

// Blocks dealt that add up to less than the target leave no move once all are
// taken. The level ends there: the score stays, the next level is dealt, and no
// outcome cue sounds, nor is the click cut off.
void TstGame::levelThatRunsOutEndsWithoutPoints()
{
    Table table(only({Ykkonen, Kolmo1, Kolmo2}), Cells{{0, 0}, {1, 0}, {2, 0}});  // 7 of a target of 15
    table.random.script(dealDraws(only({Seitse1, Ysi1}), {}));
    take(table.game, Kolmo2);
    take(table.game, Kolmo1);
    QCOMPARE(table.game.level(), 1);
    take(table.game, Ykkonen);

    QCOMPARE(table.game.counters(), (Game::Counters{.score = 10, .level = 2, .target = 10, .sum = 0}));
    QCOMPARE(table.view.shown, table.game.counters());
    QVERIFY(table.game.isOnBoard(Seitse1) && table.game.isOnBoard(Ysi1));
    QCOMPARE(table.cues.played, (Cues_{"click", "click", "click"}));
    QCOMPARE(table.view.gameOvers, 0);
}

// No level stops without ending: over a hundred thousand levels from seeds, a
// player who stays within the target while the board allows it (and so runs the
// blocks out more often than any other) ends every level within as many takes as
// it has blocks.
void TstGame::everyLevelEnds()
{
    int levels = 0, ranOut = 0;
    for (std::uint32_t seed = 1; levels < 100000; ++seed) {
        SeededGame seeded(seed);
        Game &game = seeded.game;
        RecordingView &view = seeded.view;
        Random hand(seed + 5000);
        for (int level = 0; level < 200 && view.gameOvers == 0; ++level) {
            const std::int32_t number = game.level();
            int inPlay = 0;
            for (int i = 0; i < Game::blockCount; ++i)
                inPlay += game.isOnBoard(i);
            const std::size_t eventsBefore = view.events.size();
            for (int takes = 0; game.level() == number; ++takes) {
                QVERIFY2(takes < inPlay, qPrintable(QStringLiteral("seed %1, level %2").arg(seed).arg(number)));
                const auto [tops, safe] = choices(game);
                QVERIFY(!tops.empty());
                const std::vector<int> &choice = safe.empty() ? tops : safe;
                take(game, choice[hand.random(int(choice.size()))]);
            }
            ++levels;
            ranOut += std::count_if(view.events.begin() + eventsBefore, view.events.end(),
                                    [](const std::string &event) { return event.starts_with("level ran out"); });
        }
    }
    qInfo("%d levels, %d ran out", levels, ranOut);
    QVERIFY(ranOut > 10);
}

QTEST_APPLESS_MAIN(TstGame)
#include "tst_game.moc"
