// The game's generator: a seed from the clock, and a bounded draw by rejection.
#include "rules/random.h"

#include <chrono>

Random::Random() = default;

Random::Random(std::uint32_t fixedSeed)
    : m_engine(fixedSeed)
    , m_fixed(true)
{
}

void Random::randomize()
{
    if (m_fixed)
        return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    m_engine.seed(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

// Not std::uniform_int_distribution: its steps differ between standard libraries.
int Random::random(int n)
{
    if (n <= 1)
        return 0;  // takes nothing from the engine
    const auto bound = static_cast<std::uint32_t>(n);
    // The 2^32 raw values fall into buckets of n; the top bucket is partial
    // (2^32 mod n values) and would favour small results, so a raw value in it
    // is thrown away and drawn again.
    const std::uint32_t partial = (0u - bound) % bound;  // 2^32 mod n, in 32 bits
    const std::uint32_t lastAccepted = UINT32_MAX - partial;
    std::uint32_t raw = 0;
    do
        raw = static_cast<std::uint32_t>(m_engine());
    while (raw > lastAccepted);
    return static_cast<int>(raw % bound);
}
