// Chance on a script: the draws a test wants, in order, then a seeded generator.
#pragma once

#include "rules/random.h"

#include <deque>
#include <initializer_list>
#include <utility>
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

// The blocks by their index in the game, the order a deal walks them.
enum BlockIndex {
    Ykkonen,
    Kolmo1,
    Kolmo2,
    Kolmo3,
    Viisi1,
    Viisi2,
    Viisi3,
    Viisi4,
    Viisi5,
    Seitse1,
    Seitse2,
    Seitse3,
    Seitse4,
    Seitse5,
    Seitse6,
    Seitse7,
    Ysi1,
    Ysi2,
    Ysi3,
    Ysi4,
    Ysi5,
    Ysi6,
    Ysi7,
    Ysi8,
    Ysi9,
};

// A cell of the board per block, as (column, row).
using Cells = std::vector<std::pair<int, int>>;

// The take-part coins of a deal with only these blocks in play.
std::vector<bool> only(std::initializer_list<int> indices);

// The 75 draws of one deal: a take-part coin per block (true = in play), then a
// column and a row per block. Blocks past the end of `inPlay` stay out, those past
// the end of `cells` go to the last cell, (2, 2).
std::vector<int> dealDraws(const std::vector<bool> &inPlay, const Cells &cells);

// A cell each for the blocks in play, in index order; the rest in the last cell.
Cells oneACell(const std::vector<bool> &inPlay);

// For a test's _data function: the columns "inPlay" and "cells", and deals that
// reach every cell, a single block, only the nines, and every other block in one cell.
void addDealRows();
