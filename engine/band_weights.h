#pragma once

#include "engine_settings.h"

namespace quelvane
{

// The frequency span over which one band's plate has modes: a third of an octave beyond each of
// its crossovers, 20 Hz at the bottom and 21 kHz at the top of the highest active band.
struct BandRange
{
    double lo = 20.0;
    double hi = 21000.0;
};

BandRange bandRange (int band, const float (&xover)[3], int plates) noexcept;

// How much each band owns a mode at a given frequency. Non-negative, sums to 1, and at most two
// neighbouring bands are non-zero because the crossovers are two thirds of an octave apart.
struct BandWeightSet
{
    float w[maxBands] {};
};

// 32-bit on purpose: the builder and the live bank must agree bit for bit.
BandWeightSet bandWeights (float frequency, const float (&xover)[3], int plates) noexcept;

// Level and water: a plain weighted sum over the bands.
inline float weightedSum (const BandWeightSet& weights, const float (&perBand)[maxBands]) noexcept
{
    float sum = 0.0f;
    for (int b = 0; b < maxBands; ++b)
        sum += weights.w[b] * perBand[b];
    return sum;
}

// Band decay: the weighted geometric mean, so a mode between two bands decays between the two.
double bandDecayMultiplier (const BandWeightSet& weights, const float (&logBandDecay)[maxBands]) noexcept;

} // namespace quelvane
