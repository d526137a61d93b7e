/*
 * Measures one stereo block's RMS, pooling both channels' squares over 2·numSamples values, and
 * its absolute peak; a zero or negative count returns zeros.
 */
#include "block_meters.h"

#include <cmath>

namespace quelvane
{

BlockLevels measureBlock (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return {};

    double sumSquares = 0.0;
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        sumSquares += static_cast<double> (l) * l + static_cast<double> (r) * r;
        peak = std::fmax (peak, std::fmax (std::fabs (l), std::fabs (r)));
    }
    return { static_cast<float> (std::sqrt (sumSquares / (2.0 * numSamples))), peak };
}

} // namespace quelvane
