/*
 * Turns engine settings into plate parameters and bounds any parameter set to the ranges a bank
 * works with. bandParamsFrom copies the global and per-band values and looks up each band's
 * material factors. clampBandParams works on a copy and leaves its argument untouched.
 */
#include "band_params.h"

#include "material_spec.h"

#include <algorithm>

namespace quelvane
{

namespace
{
    float atLeast (float v, float lowest) noexcept { return v >= lowest ? v : lowest; }
    // Both helpers compare with v >= lowest, which is false for not-a-number, so NaN falls to the
    // lower bound. For example, within (1.5, 0, 1) gives 1 and within (NaN, 0, 1) gives 0.
    float within (float v, float lo, float hi) noexcept { return v >= lo ? std::min (v, hi) : lo; }
} // namespace

BandParams bandParamsFrom (const EngineSettings& settings) noexcept
{
    // freqScale and dispersion are never set from the settings and keep their defaults of 4 and 1.
    BandParams p;
    p.decay = settings.decay;
    p.airFactor = settings.airFactor;
    for (int b = 0; b < maxBands; ++b)
    {
        const MaterialSpec& metal = materialSpec (settings.material[b]);
        p.metalFreq[b] = metal.frequencyFactor;
        p.metalDecay[b] = metal.decayFactor;
        p.bandDecay[b] = settings.bandDecay[b];
        p.level[b] = settings.bandLevel[b];
        p.water[b] = settings.water[b];
        p.orbit[b] = settings.orbit[b];
        p.whoop[b] = settings.whoop[b];
        p.drift[b] = settings.drift[b];
    }
    p.sloshRate = settings.sloshRate;
    p.orbitRate = settings.orbitRate;
    return p;
}

BandParams clampBandParams (const BandParams& params) noexcept
{
    BandParams p = params;
    for (int b = 0; b < maxBands; ++b)
    {
        p.metalFreq[b] = atLeast (p.metalFreq[b], 0.01f);
        p.metalDecay[b] = atLeast (p.metalDecay[b], 0.01f);
        p.bandDecay[b] = atLeast (p.bandDecay[b], 0.01f);
        p.level[b] = atLeast (p.level[b], 0.0f);
        p.water[b] = within (p.water[b], 0.0f, 1.0f);
        p.orbit[b] = within (p.orbit[b], 0.0f, 1.0f);
        p.whoop[b] = within (p.whoop[b], 0.0f, 1.0f);
        p.drift[b] = within (p.drift[b], 0.0f, 1.0f);
    }
    // sloshRate keeps a floor of 0.05, while orbitRate may reach 0.
    p.sloshRate = within (p.sloshRate, 0.05f, 4.0f);
    p.orbitRate = within (p.orbitRate, 0.0f, 6.0f);
    return p;
}

} // namespace quelvane
