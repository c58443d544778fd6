// Where the game's chance comes from: one generator, handed to whoever draws.
#pragma once

#include <cstdint>
#include <random>

class RandomSource
{
public:
    virtual ~RandomSource() = default;

    virtual void randomize() = 0;   // seed from the clock, once at start-up
    virtual int random(int n) = 0;  // uniform 0 <= r < n, for n >= 1
};

// The generator the game runs with: std::mt19937 and a bounded draw of our own,
// so a seed gives the same numbers with every compiler and standard library.
// A fixed seed makes a game replayable: randomize() then keeps that seed
// instead of reading the clock.
class Random : public RandomSource
{
public:
    Random();
    explicit Random(std::uint32_t fixedSeed);

    void randomize() override;
    int random(int n) override;

private:
    std::mt19937 m_engine;
    bool m_fixed = false;
};
