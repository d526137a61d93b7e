#pragma once

#include "engine_settings.h"

namespace quelvane
{

// The live plate parameters both banks follow; derived once per block from the settings.
struct BandParams
{
    float freqScale = 4.0f;
    float dispersion = 1.0f;
    float decay = 3.0f;
    float airFactor = 0.55f;
    float metalFreq[maxBands] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float metalDecay[maxBands] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float bandDecay[maxBands] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float level[maxBands] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float water[maxBands] = {};
    float sloshRate = 0.8f;
    float orbit[maxBands] = {};
    float orbitRate = 0.5f;
    float whoop[maxBands] = {};
    float drift[maxBands] = {};
};

BandParams bandParamsFrom (const EngineSettings& settings) noexcept;

// The values a bank actually uses: factors at least 0.01, amounts within 0..1, rates within
// their ranges; not-a-number gives the lower bound.
BandParams clampBandParams (const BandParams& params) noexcept;

// Visits every smoothed value with its target; the two rates glide more slowly. Beside the record,
// so a new field is not forgotten here.
template <typename Visit>
void forEachBandParam (BandParams& now, const BandParams& goal, Visit&& visit) noexcept
{
    visit (now.freqScale, goal.freqScale, false);
    visit (now.dispersion, goal.dispersion, false);
    visit (now.decay, goal.decay, false);
    visit (now.airFactor, goal.airFactor, false);
    for (int b = 0; b < maxBands; ++b)
    {
        visit (now.metalFreq[b], goal.metalFreq[b], false);
        visit (now.metalDecay[b], goal.metalDecay[b], false);
        visit (now.bandDecay[b], goal.bandDecay[b], false);
        visit (now.level[b], goal.level[b], false);
        visit (now.water[b], goal.water[b], false);
        visit (now.orbit[b], goal.orbit[b], false);
        visit (now.whoop[b], goal.whoop[b], false);
        visit (now.drift[b], goal.drift[b], false);
    }
    visit (now.sloshRate, goal.sloshRate, true);
    visit (now.orbitRate, goal.orbitRate, true);
}

} // namespace quelvane
