/*
 * Divides frequency among up to four plate bands. bandRange gives each band's span, and
 * bandWeights gives the share of a mode at one frequency that each band owns, with a raised-cosine
 * turnover at each crossover. bandDecayMultiplier folds per-band log decays through those weights
 * into one factor.
 */
#include "band_weights.h"

#include <algorithm>
#include <cmath>

namespace quelvane
{

namespace
{
    // Bands at or above plates are never given a weight or a range.
    int clampPlates (int plates) noexcept { return std::clamp (plates, 1, maxBands); }
} // namespace

BandRange bandRange (int band, const float (&xover)[3], int plates) noexcept
{
    const int p = clampPlates (plates);
    const int b = std::clamp (band, 0, p - 1);
    BandRange range;
    // The factors are 2^(-1/3) and 2^(1/3), a third of an octave. For example, a crossover at 1000
    // Hz gives the band above it a lower edge of 793.7 Hz.
    range.lo = b == 0 ? 20.0 : static_cast<double> (xover[b - 1]) * 0.7937005259840997;
    range.hi = b < p - 1 ? static_cast<double> (xover[b]) * 1.2599210498948732 : 21000.0;
    return range;
}

BandWeightSet bandWeights (float frequency, const float (&xover)[3], int plates) noexcept
{
    BandWeightSet result;
    const int p = clampPlates (plates);
    if (p == 1)
    {
        result.w[0] = 1.0f;
        return result;
    }

    constexpr float pi = 3.14159265358979f;
    // With the third added, g runs from 0 a third of an octave below the crossover to 1 a third
    // above it. Exactly at the crossover g is 0.5, so d is 0.5 and the mode is split in half.
    const float t = std::log2 (std::max (frequency, 1.0f)) + 1.0f / 3.0f;

    // d[k] is how far the split at crossover k has turned over to the band above it.
    float d[maxBands + 1] {};
    for (int k = 1; k < p; ++k)
    {
        const float g = (t - std::log2 (xover[k - 1])) * 1.5f;
        d[k] = g < 0.0f ? 0.0f : 0.5f - 0.5f * std::cos (pi * std::min (1.0f, g));
    }

    // The weights telescope: 1 - d[1], then d[k] - d[k+1], then d[p-1], so they sum to 1.
    result.w[0] = 1.0f - d[1];
    for (int k = 1; k < p - 1; ++k)
        result.w[k] = d[k] - d[k + 1];
    result.w[p - 1] = d[p - 1];
    return result;
}

double bandDecayMultiplier (const BandWeightSet& weights, const float (&logBandDecay)[maxBands]) noexcept
{
    double sum = 0.0;
    for (int b = 0; b < maxBands; ++b)
        sum += static_cast<double> (weights.w[b]) * static_cast<double> (logBandDecay[b]);
    // The exp of a weighted sum of logs is a weighted geometric mean. For example, weights of 0.5
    // and 0.5 over decays 2 and 8 give exp(0.5 ln 2 + 0.5 ln 8) = 4.
    return std::exp (sum);
}

} // namespace quelvane
