/*
 * Turns raw parameter values into engine units and enforces the crossover spacing and mute/solo
 * rules.
 */
#include "engine_settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quelvane
{

float sizeScaleFromSize (float size) noexcept
{
    // Size 0 gives 8 and size 1 gives 2: each unit of size divides by four.
    return 8.0f * std::exp2 (-2.0f * size);
}

int platesFromChoice (float choiceValue) noexcept
{
    // Rounds half up for non-negative values, so choices 0 to 3 give 1 to 4 plates.
    const auto index = static_cast<int> (choiceValue + 0.5f);
    return std::clamp (index, 0, 3) + 1;
}

int materialFromChoice (float choiceValue) noexcept
{
    return std::clamp (static_cast<int> (std::lround (choiceValue)), 0, 5);
}

void spaceCrossovers (float (&xover)[3]) noexcept
{
    constexpr float ratio = 1.5874012f; // 2^(2/3)
    // Example: {100, 110, 4000} becomes {100, 158.74, 4000}, as x2 rises to x1 times 2^(2/3).
    float x1 = std::max (xover[0], 25.198421f);
    float x2 = std::max (xover[1], x1 * ratio);
    float x3 = std::min (std::max (xover[2], x2 * ratio), 15874.01f);
    x2 = std::min (x2, x3 / ratio);
    x1 = std::min (x1, x2 / ratio);
    xover[0] = x1;
    xover[1] = x2;
    xover[2] = x3;
}

void applyMuteSolo (float (&bandLevel)[maxBands], const bool (&mute)[maxBands], const bool (&solo)[maxBands]) noexcept
{
    const bool anySolo = std::any_of (std::begin (solo), std::end (solo), [] (bool s) { return s; });
    for (int b = 0; b < maxBands; ++b)
        if (mute[b] || (anySolo && ! solo[b]))
            bandLevel[b] = 0.0f;
}

} // namespace quelvane
