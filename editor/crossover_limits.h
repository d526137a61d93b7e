#pragma once

#include <algorithm>
#include <array>

namespace quelvane
{

// Crossovers stay a third of an octave inside 20 Hz .. 20 kHz and two thirds of an octave apart,
// the rule the engine applies to the raw parameters too.
constexpr float lowestCrossover = 25.198421f;
constexpr float highestCrossover = 15874.01f;
constexpr float crossoverSpacing = 1.5874012f;

// The three crossovers as the parameters hold them, put in order: inside the band, each two thirds
// of an octave above the one below.
inline std::array<float, 3> orderedCrossovers (float x1, float x2, float x3) noexcept
{
    x1 = std::max (x1, lowestCrossover);
    x2 = std::max (x2, x1 * crossoverSpacing);
    x3 = std::max (x3, x2 * crossoverSpacing);
    x3 = std::min (x3, highestCrossover);
    x2 = std::min (x2, x3 / crossoverSpacing);
    x1 = std::min (x1, x2 / crossoverSpacing);
    return { x1, x2, x3 };
}

// The frequency divider `index` (0-2) may take when asked for `wanted`, given the three crossovers
// as the parameters hold them.
inline float limitCrossover (int index, float wanted, float x1, float x2, float x3) noexcept
{
    index = std::clamp (index, 0, 2);
    const auto x = orderedCrossovers (x1, x2, x3);
    const float lower = index == 0 ? lowestCrossover : x[static_cast<size_t> (index - 1)] * crossoverSpacing;
    const float upper = index == 2 ? highestCrossover : x[static_cast<size_t> (index + 1)] / crossoverSpacing;
    if (wanted < lower)
        return lower;
    return std::min (upper, wanted);
}

} // namespace quelvane
