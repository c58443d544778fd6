// Chance on a script: the draws a test wants, in order, then a seeded generator.
#pragma once

#include "random.h"

#include <deque>
#include <vector>

class ScriptedRandom : public RandomSource
{
public:
    explicit ScriptedRandom(std::vector<int> draws = {}, std::uint32_t fallbackSeed = 1);

    void script(const std::vector<int> &draws);  // appends
    void randomize() override { ++randomizeCount; }
    int random(int n) override;

    std::vector<int> asked;  // the bound n of every draw, in order
    int randomizeCount = 0;

private:
    std::deque<int> m_draws;
    Random m_fallback;
};

// The 75 draws of one deal: a take-part coin per block (true = in play), then a
// column and a row per block.
std::vector<int> dealDraws(const std::vector<bool> &inPlay, const std::vector<std::pair<int, int>> &cells);
