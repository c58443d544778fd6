// The rules step by step. The order of the steps is part of the game: the draws
// come in a fixed order, so that one seed deals one game, and a cue that fails
// ends the rule at that step with everything before it done and shown.
#include "rules/game.h"

#include "rules/cues.h"
#include "rules/gameview.h"
#include "rules/random.h"

#include <algorithm>
#include <utility>

namespace {
constexpr std::array<int, Game::blockCount> blockValues = {
        1, 3, 3, 3, 5, 5, 5, 5, 5, 7, 7, 7, 7, 7, 7, 7, 9, 9, 9, 9, 9, 9, 9, 9, 9,
};

// The first stacking order, bottom to top. Not the index order: the threes,
// sevens and nines each lie partly reversed.
constexpr std::array<int, Game::blockCount> firstStackingOrder = {
        0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 15, 14, 13, 12, 11, 16, 17, 22, 21, 20, 19, 18, 23, 24,
};

// The score and the level wrap as 32-bit two's complement instead of overflowing.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

GameView silentView;
}  // namespace

int Game::blockValue(int block)
{
    return blockValues.at(block);
}

Game::Game(RandomSource &random, Cues &cues)
    : Game(random, cues, Counters{})
{
}

Game::Game(RandomSource &random, Cues &cues, Counters counters)
    : m_random(random)
    , m_cues(cues)
    , m_view(&silentView)
    , m_counters(counters)
    , m_stack(firstStackingOrder)
{
}

void Game::setView(GameView *view)
{
    m_view = view ? view : &silentView;
}

void Game::start()
{
    m_overTold = false;
    m_cues.playStart();
    deal();  // behind the hidden board; the first new game deals again
}

void Game::newGame()
{
    // The level first: the player asked for a new game, so even if its start cue
    // fails, the next level dealt counts as that game's first. The cue failing leaves
    // the score and the sum of the game before.
    m_overTold = false;
    m_counters.level = 0;
    m_cues.playStart();
    m_counters = Counters{};
    m_view->levelChanged(m_counters.level);
    m_view->scoreChanged(m_counters.score);
    m_view->sumChanged(m_counters.sum);
    m_view->targetChanged(m_counters.target);
    deal();
}

void Game::takeTop(Cell cell)
{
    m_overTold = false;
    const int block = topBlockAt(cell);
    if (block >= 0)
        take(block);
}

void Game::take(int block)
{
    m_cues.playClick();  // first: with no click cue, nothing is taken
    sendToBottom(block);
    m_view->blockTaken(block, blockValue(block));
    m_counters.sum += blockValue(block);
    m_view->sumChanged(m_counters.sum);
    m_onBoard.at(block) = false;
    showAndJudge();
}

int Game::topBlockAt(Cell cell) const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        if (m_onBoard[*it] && m_cells[*it] == cell)
            return *it;
    return -1;
}

bool Game::boardIsEmpty() const
{
    return std::none_of(m_onBoard.begin(), m_onBoard.end(), [](bool on) { return on; });
}

void Game::deal()
{
    m_counters.sum = 0;
    m_counters.level = wrappingAdd(m_counters.level, 1);
    m_view->levelChanged(m_counters.level);

    // First a coin per block for taking part, then a column and a row per block,
    // in index order. Every block gets a cell, in play or not.
    int inPlay = 0;
    for (int block = 0; block < blockCount; ++block) {
        m_onBoard[block] = m_random.random(2) == 0;
        inPlay += m_onBoard[block];
    }
    m_counters.target = targetPerBlock * inPlay;
    m_view->targetChanged(m_counters.target);
    m_view->sumChanged(m_counters.sum);
    for (Cell &cell : m_cells) {
        cell.column = m_random.random(boardSide);
        cell.row = m_random.random(boardSide);
    }
    m_view->levelDealt(m_counters.level, m_counters.target);
    showAndJudge();
}

void Game::showAndJudge()
{
    m_view->boardChanged();
    // Both tests run: after an overshoot has dealt, a new level with nothing in
    // play (target 0, sum 0) is met at once.
    if (m_counters.sum > m_counters.target)
        endLevel(Outcome::Passed);
    if (m_counters.sum == m_counters.target)
        endLevel(Outcome::Met);
    // Blocks dealt that add up to less than the target leave the player without
    // a move once all are taken: the level ends there, as a judged one would.
    if (m_counters.sum < m_counters.target && boardIsEmpty())
        endLevel(Outcome::RanOut);
    if (m_counters.score < 1)
        tellGameOver();
}

// The score changes and the next level is dealt before the cues: should one of
// them fail, the new level is already on the board. A level that ran out changes
// no score and has no cue of its own: the hit and overshoot cues mean points won
// and lost, and the click of the last take sounds on.
void Game::endLevel(Outcome outcome)
{
    std::int32_t points = 0;
    if (outcome == Outcome::Met)
        points = hitPoints;
    else if (outcome == Outcome::Passed)
        points = overshootPoints;
    if (points != 0) {
        m_counters.score = wrappingAdd(m_counters.score, points);
        m_view->scoreChanged(m_counters.score);
    }
    m_view->levelEnded({.outcome = outcome, .points = points, .score = m_counters.score});
    deal();
    if (outcome == Outcome::RanOut)
        return;
    m_cues.stopClick();
    if (outcome == Outcome::Met)
        m_cues.playHit();
    else
        m_cues.playOvershoot();
}

// The judging of a level dealt in a chain sees the score below 1 too; the view
// hears it once.
void Game::tellGameOver()
{
    if (std::exchange(m_overTold, true))
        return;
    m_view->gameOver();
}

// A taken block goes under every other, and nothing lifts it again: across
// levels and new games, blocks taken longer ago lie above those taken since.
void Game::sendToBottom(int block)
{
    const auto place = std::find(m_stack.begin(), m_stack.end(), block);
    std::rotate(m_stack.begin(), place, place + 1);
}
