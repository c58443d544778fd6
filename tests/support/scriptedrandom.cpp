/*
 * Feeds a game chosen draws through a queue and falls back to a seeded generator once the queue is
 * empty, so runs stay repeatable. The helpers below turn a wanted deal into that queue: coins for
 * the blocks in play first, then cells.
 */
#include "scriptedrandom.h"

#include <QTest>

#include <algorithm>
#include <stdexcept>

ScriptedRandom::ScriptedRandom(std::vector<int> draws, std::uint32_t fallbackSeed)
    : m_draws(draws.begin(), draws.end())
    , m_fallback(fallbackSeed)
{
}

void ScriptedRandom::script(const std::vector<int> &draws)
{
    m_draws.insert(m_draws.end(), draws.begin(), draws.end());
}

int ScriptedRandom::random(int n)
{
    // Recorded before the range check, so fallback draws and rejected ones are logged too.
    asked.push_back(n);
    if (m_draws.empty())
        return m_fallback.random(n);
    const int draw = m_draws.front();
    m_draws.pop_front();
    if (draw < 0 || draw >= n)
        throw std::logic_error("scripted draw out of range");
    return draw;
}

std::vector<bool> only(std::initializer_list<int> indices)
{
    std::vector<bool> inPlay(25, false);
    for (int i : indices)
        inPlay[i] = true;
    return inPlay;
}

std::vector<int> dealDraws(const std::vector<bool> &inPlay, const Cells &cells)
{
    std::vector<int> draws;
    // A draw of 0 puts a block in play: {true} gives one 0 and then 24 ones.
    for (int i = 0; i < 25; ++i)
        draws.push_back(i < int(inPlay.size()) && inPlay[i] ? 0 : 1);
    for (int i = 0; i < 25; ++i) {
        const auto [column, row] = i < int(cells.size()) ? cells[i] : std::pair{2, 2};
        draws.push_back(column);
        draws.push_back(row);
    }
    return draws;
}

Cells oneACell(const std::vector<bool> &inPlay)
{
    Cells cells(25, {2, 2});
    int cell = 0;
    for (int i = 0; i < int(inPlay.size()) && i < 25; ++i)
        if (inPlay[i]) {
            // Counts blocks in play, not indices: with only({4, 9}), block 4 gets (0, 0) and block
            // 9 gets (1, 0). Nine blocks fill the board; a tenth would get row 3.
            cells[i] = {cell % 3, cell / 3};
            ++cell;
        }
    return cells;
}

void addDealRows()
{
    QTest::addColumn<std::vector<bool>>("inPlay");
    QTest::addColumn<Cells>("cells");

    Cells spread;
    // The cells repeat after nine blocks, so block 9 is back at (0, 0) and the nines, 16 to 24,
    // cover each cell once.
    for (int i = 0; i < 25; ++i)
        spread.push_back({i % 3, (i / 3) % 3});
    QTest::newRow("all in play") << std::vector<bool>(25, true) << spread;
    QTest::newRow("only the one") << std::vector<bool>{true} << Cells(25, {1, 2});
    std::vector<bool> nines(25, false);
    std::fill(nines.begin() + Ysi1, nines.end(), true);
    QTest::newRow("only the nines") << nines << spread;
    std::vector<bool> alternate;
    for (int i = 0; i < 25; ++i)
        alternate.push_back(i % 2 == 1);
    QTest::newRow("every other") << alternate << Cells(25, {0, 0});
}
