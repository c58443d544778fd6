#include "random.h"

#include <chrono>

Random::Random() = default;

Random::Random(std::uint32_t fixedSeed)
    : m_engine(fixedSeed), m_fixed(true)
{
}

void Random::randomize()
{
    if (m_fixed)
        return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    m_engine.seed(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

int Random::random(int n)
{
    if (n <= 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
}
