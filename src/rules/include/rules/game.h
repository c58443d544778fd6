// The rules of Vormat: twenty-five numbered blocks dealt at random on a board of
// three by three cells, taken one at a time until their sum meets or passes the
// level's target. Knows no window and no sound; one seed of the random source
// fixes one game.
#pragma once

#include "rules/gameview.h"

#include <array>
#include <cstdint>

class Cues;
class RandomSource;

class Game
{
public:
    static constexpr int blockCount = 25;
    static constexpr int boardSide = 3;  // cells along each side of the board
    static constexpr std::int32_t startingScore = 10;
    static constexpr std::int32_t hitPoints = 50;         // for meeting the target exactly
    static constexpr std::int32_t overshootPoints = -25;  // for passing it
    static constexpr std::int32_t targetPerBlock = 5;     // per block in play

    struct Cell
    {
        int column = 0;
        int row = 0;
        bool operator==(const Cell &) const = default;
    };

    struct Counters
    {
        std::int32_t score = startingScore;
        std::int32_t level = 0;  // levels dealt since the last new game
        std::int32_t target = 0;
        std::int32_t sum = 0;  // of the blocks taken this level
        bool operator==(const Counters &) const = default;
    };

    // By block index: one 1, three 3s, five 5s, seven 7s and nine 9s.
    static int blockValue(int block);

    // The game as it stands before start-up, or from the counters given; nothing
    // is on the board. Draws and cues are asked for only from the calls below.
    Game(RandomSource &random, Cues &cues);
    Game(RandomSource &random, Cues &cues, Counters counters);
    void setView(GameView *view);  // none: nothing is told

    void start();    // the start cue, then a level dealt unseen
    void newGame();  // back to the starting score, and a first level
    // The player took the top block of this cell. An empty cell, or one off the
    // board, takes nothing and plays no cue.
    void takeTop(Cell cell);

    const Counters &counters() const { return m_counters; }
    std::int32_t score() const { return m_counters.score; }
    std::int32_t level() const { return m_counters.level; }
    std::int32_t target() const { return m_counters.target; }
    std::int32_t sum() const { return m_counters.sum; }

    // A block is on the board while it takes part in this level and is not taken.
    bool isOnBoard(int block) const { return m_onBoard.at(block); }
    Cell cellOf(int block) const { return m_cells.at(block); }
    // Block indices, bottom to top: in each cell the last one on the board shows.
    const std::array<int, blockCount> &stackingOrder() const { return m_stack; }
    // The block the player sees in a cell, or -1 where the cell is empty.
    int topBlockAt(Cell cell) const;
    bool boardIsEmpty() const;

private:
    using Outcome = GameView::LevelEnd::Outcome;

    void take(int block);
    void deal();
    void showAndJudge();
    void endLevel(Outcome outcome);
    void sendToBottom(int block);
    void tellGameOver();

    RandomSource &m_random;
    Cues &m_cues;
    GameView *m_view;
    Counters m_counters;
    std::array<bool, blockCount> m_onBoard{};
    std::array<Cell, blockCount> m_cells{};
    std::array<int, blockCount> m_stack;
    bool m_overTold = false;  // in the action under way
};
