// What the rules tell whoever shows the game, at the moment each thing changes.
// Only what was told is shown: a rule stopped by a failing cue leaves the rest
// of the display as it was.
#pragma once

#include <cstdint>

class GameView
{
public:
    // How a level ended, and what it did to the score.
    struct LevelEnd
    {
        enum class Outcome {
            Met,     // the sum met the target exactly
            Passed,  // the sum went past it
            RanOut,  // every block taken, the sum still short: nobody's fault
        };
        Outcome outcome;
        std::int32_t points;  // gained, or lost when negative; 0 when the blocks ran out
        std::int32_t score;   // after the points
    };

    virtual ~GameView() = default;

    // The counters, each as it changes.
    virtual void scoreChanged(std::int32_t) {}
    virtual void levelChanged(std::int32_t) {}
    virtual void targetChanged(std::int32_t) {}
    virtual void sumChanged(std::int32_t) {}
    // The blocks on the board, their cells or the stacking order changed.
    virtual void boardChanged() {}

    // What happened, in the order it happened: a take tells blockTaken, then the
    // new sum and board; a level it ends tells levelEnded, then the deal that
    // follows (levelDealt, after its counters and cells), and so on down a chain of
    // levels met as they are dealt.
    virtual void blockTaken(int /*block*/, int /*value*/) {}
    virtual void levelEnded(const LevelEnd &) {}
    virtual void levelDealt(std::int32_t /*level*/, std::int32_t /*target*/) {}
    // The score fell below 1: the board goes until the next new game. Told once in an
    // action, as soon as it is so, before the outcome's cue.
    virtual void gameOver() {}
};
