// What the rules tell whoever shows the game, at the moment each thing changes.
// Only what was told is shown: a rule stopped by a failing cue leaves the rest
// of the display as it was.
#pragma once

#include <cstdint>

class GameView
{
public:
    virtual ~GameView() = default;

    virtual void scoreChanged(std::int32_t) {}
    virtual void levelChanged(std::int32_t) {}
    virtual void targetChanged(std::int32_t) {}
    virtual void sumChanged(std::int32_t) {}
    // The blocks on the board, their cells or the stacking order changed.
    virtual void boardChanged() {}
    // The score fell below 1: the board goes until the next new game.
    virtual void gameOver() {}
};
