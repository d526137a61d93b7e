#include "mode_bank.h"

#include "material_spec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quelvane
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    float atLeast (float v, float lowest) noexcept { return v >= lowest ? v : lowest; }
    float within (float v, float lo, float hi) noexcept { return v >= lo ? std::min (v, hi) : lo; }

    // Visits every smoothed value with its target; the two rates glide more slowly.
    template <typename Visit>
    void forEachValue (BandParams& now, const BandParams& goal, Visit&& visit) noexcept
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

    int bandOf (std::uint8_t band) noexcept { return band < maxBands ? band : 0; }

    constexpr double mutedTerm = -2.0;
    constexpr double noEnergyTerm = -1.0;

} // namespace

BandParams bandParamsFrom (const EngineSettings& settings) noexcept
{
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
    p.sloshRate = within (p.sloshRate, 0.05f, 4.0f);
    p.orbitRate = within (p.orbitRate, 0.0f, 6.0f);
    return p;
}

void BankOutputGain::setTable (float tableNorm) noexcept
{
    norm = tableNorm;
    baseGain = tableNorm > 0.0f ? 1.0f / tableNorm : 0.0f;
    current = target = baseGain;
}

void BankOutputGain::setTarget (double energy, double avgMetalDecay) noexcept
{
    const double level = energy > 0.0 ? std::sqrt (energy) : 0.0;
    const double reference = static_cast<double> (norm) * std::sqrt (std::max (avgMetalDecay, 0.0));
    double gain = baseGain;
    if (level > 0.0 && reference > 0.0)
    {
        const double over = 20.0 * std::log10 (level / reference) - 6.0;
        if (over > 0.0)
            gain = baseGain * std::pow (10.0, -over / 20.0);
    }
    target = static_cast<float> (gain);
}

int BankCrossfade::lengthFor (double sampleRate) noexcept
{
    return std::max (1, static_cast<int> (0.00234375 * sampleRate));
}

void BankCrossfade::start() noexcept
{
    remaining = length;
    newGain = 0.0f;
    oldGain = 1.0f;
}

void BankCrossfade::advance() noexcept
{
    if (remaining <= 0)
        return;
    --remaining;
    const float theta = static_cast<float> (length - remaining) * (3.14159265358979f / 2.0f) / static_cast<float> (length);
    newGain = std::sin (theta);
    oldGain = std::cos (theta);
}

void ModeBank::reset (double rate) noexcept
{
    sampleRate = rate;
    smoothing = static_cast<float> (std::exp (-1280.0 / rate));
    rateSmoothing = static_cast<float> (std::exp (-640.0 / rate));

    const double perTick = 48000.0 / rate; // tick constants are tuned at 48 kHz
    orbit = {};
    whoop = {};
    whoop.attack = static_cast<float> (std::pow (0.992, perTick));
    whoop.release = static_cast<float> (std::pow (0.9967, perTick));
    drift = {};
    drift.pole = static_cast<float> (std::pow (0.99989, perTick));
    const double pole = drift.pole;
    drift.noiseScale = static_cast<float> (0.013 * std::sqrt ((1.0 - pole * pole) / (1.0 - 0.99989 * 0.99989)));
    slosh = {};
    slosh.peakRelease = static_cast<float> (std::pow (0.983, perTick));
    pitchMod = 0.0f;
    sloshMod = 0.0f;

    std::fill (std::begin (y1), std::end (y1), 0.0f);
    std::fill (std::begin (y2), std::end (y2), 0.0f);
    sweepPosition = 0;
    energyAccumulator = gainEnergyAccumulator = 0.0;
    silent = false;
    inputPeak = 0.0f;
    initialised = false;
    settledModes = 0;
    energyFromTerms = false;
}

void ModeBank::copyTable (const ModeTable& table) noexcept
{
    count = std::clamp (static_cast<int> (table.count), 0, maxModes);
    plates = std::clamp (static_cast<int> (table.plates), 1, maxBands);
    for (int k = 0; k < 3; ++k)
        xover[k] = table.xover[k];
    for (int b = 0; b < maxBands; ++b)
        bandPickups[b] = table.bandPickups[b];

    for (int i = 0; i < count; ++i)
    {
        quarterFreq[i] = table.modes[i].quarterFreq;
        drive[i] = table.modes[i].drive;
        pickL[i] = table.modes[i].pickL;
        pickR[i] = table.modes[i].pickR;
        waterA[i] = table.waterA[i];
        waterB[i] = table.waterB[i];
        modeM[i] = table.m[i];
        modeN[i] = table.n[i];
        modeBand[i] = static_cast<std::uint8_t> (bandOf (table.band[i]));
        pickLUse[i] = pickLTarget[i] = pickL[i];
        pickRUse[i] = pickRTarget[i] = pickR[i];
    }
    invalidateBasis();
    // Everything past the count stays silent, so the synthesis loop can run whole groups of four.
    for (int i = count; i < maxModes; ++i)
    {
        quarterFreq[i] = drive[i] = pickL[i] = pickR[i] = waterA[i] = waterB[i] = 0.0f;
        pickLUse[i] = pickLTarget[i] = pickRUse[i] = pickRTarget[i] = 0.0f;
        a1[i] = a2[i] = inputGain[i] = 0.0f;
        modeM[i] = modeN[i] = 0;
        modeBand[i] = 0;
    }
    std::fill (std::begin (y1), std::end (y1), 0.0f);
    std::fill (std::begin (y2), std::end (y2), 0.0f);
    sweepPosition = 0;
    energyAccumulator = gainEnergyAccumulator = 0.0;
    silent = false;
    settledModes = 0;
    energyFromTerms = false;
}

void ModeBank::loadForPrepare (const ModeTable& table) noexcept
{
    copyTable (table);
    if (initialised)
        refreshAll();
}

void ModeBank::loadAndClear (const ModeTable& table) noexcept
{
    copyTable (table);
    std::fill (std::begin (inputGain), std::end (inputGain), 0.0f);
    std::fill (std::begin (a1), std::end (a1), 0.0f);
    std::fill (std::begin (a2), std::end (a2), 0.0f);
    const double norm = table.norm;
    energySwept = gainEnergySwept = norm * norm;
}

void ModeBank::setParams (const BandParams& params) noexcept
{
    target = clampBandParams (params);
    if (initialised)
        return;

    current = target;
    for (int b = 0; b < maxBands; ++b)
        logBandDecay[b] = std::log (current.bandDecay[b]);
    anyWater = anyOrbit = anyWhoop = anyDrift = false;
    for (int b = 0; b < maxBands; ++b)
    {
        anyWater = anyWater || current.water[b] > 0.0f;
        anyOrbit = anyOrbit || current.orbit[b] > 0.0f;
        anyWhoop = anyWhoop || current.whoop[b] > 0.0f;
        anyDrift = anyDrift || current.drift[b] > 0.0f;
    }
    whoop.active = anyWhoop;
    initialised = true;
    refreshAll();
}

void ModeBank::setModulation (float pitch, float sloshAmount) noexcept
{
    pitchMod = pitch;
    sloshMod = sloshAmount;
}

void ModeBank::advanceSmoothers() noexcept
{
    forEachValue (current, target, [this] (float& now, float goal, bool isRate) {
        now = (now - goal) * (isRate ? rateSmoothing : smoothing) + goal;
    });
    anyWater = anyOrbit = anyWhoop = anyDrift = false;
    for (int b = 0; b < maxBands; ++b)
    {
        logBandDecay[b] = std::log (current.bandDecay[b]);
        anyWater = anyWater || current.water[b] > 0.0f;
        anyOrbit = anyOrbit || current.orbit[b] > 0.0f;
        anyWhoop = anyWhoop || current.whoop[b] > 0.0f;
        anyDrift = anyDrift || current.drift[b] > 0.0f;
    }
}

void ModeBank::refreshAll() noexcept
{
    energyAccumulator = gainEnergyAccumulator = 0.0;
    for (int first = 0; first < count; first += RefreshBatch::capacity)
        refreshRange (first, std::min (RefreshBatch::capacity, count - first));
    energySwept = energyAccumulator;
    gainEnergySwept = gainEnergyAccumulator;
    energyAccumulator = gainEnergyAccumulator = 0.0;
    sweepPosition = 0;
    settledModes = 0;
    energyFromTerms = false;
}

void ModeBank::checkBasisInputs() noexcept
{
    BasisInputs now {};
    std::copy (std::begin (current.metalFreq), std::end (current.metalFreq), now.metalFreq);
    now.freqScale = current.freqScale;
    now.dispersion = current.dispersion;
    std::copy (std::begin (current.water), std::end (current.water), now.water);
    std::copy (std::begin (current.level), std::end (current.level), now.level);
    std::copy (std::begin (logBandDecay), std::end (logBandDecay), now.logBandDecay);
    if (std::memcmp (&now, &lastBasisInputs, sizeof (now)) != 0)
    {
        lastBasisInputs = now;
        invalidateBasis();
    }
}

void ModeBank::invalidateBasis() noexcept
{
    if (++basisGeneration == 0)
    {
        // After four billion changes the stamps would come round again: start them afresh.
        std::fill (std::begin (basisStamp), std::end (basisStamp), 0u);
        basisGeneration = 1;
    }
}

ModeBank::ModeBasis ModeBank::modeBasis (int i) noexcept
{
    if (basisStamp[i] == basisGeneration)
        return basis[i];

    const int b = modeBand[i];
    const double q = quarterFreq[i];
    ModeBasis m {};
    m.frequency = static_cast<double> (current.metalFreq[b]) * current.freqScale
                  * std::sqrt (std::max (0.0, (q * q - q) * current.dispersion + q));
    const BandWeightSet w = bandWeights (static_cast<float> (m.frequency), xover, plates);
    m.pool = weightedSum (w, current.water);
    double logSum = 0.0; // as bandDecayMultiplier sums it
    for (int band = 0; band < maxBands; ++band)
        logSum += static_cast<double> (w.w[band]) * static_cast<double> (logBandDecay[band]);
    m.logBandDecaySum = logSum;
    m.levelSum = weightedSum (w, current.level);
    basis[i] = m;
    basisStamp[i] = basisGeneration;
    return m;
}

// Refreshes modes first .. first + n - 1 (n at most one batch) in three passes: the per-mode
// branches, the exponentials and sines of the whole batch at once, then the stores and the energy
// sum in mode order.
void ModeBank::refreshRange (int first, int n) noexcept
{
    checkBasisInputs();
    RefreshBatch& batch = scratch.batch;
    batch.n = n;
    batch.decay = current.decay;
    batch.airFactor = current.airFactor;
    batch.sampleRate = sampleRate;
    bool anyOrbitLane = false;

    for (int k = 0; k < n; ++k)
    {
        const int i = first + k;
        const int b = modeBand[i];
        if (! std::isfinite (y1[i]) || ! std::isfinite (y2[i]))
            y1[i] = y2[i] = 0.0f;

        scratch.orbitLane[k] = current.orbit[b] > 0.0f;
        if (scratch.orbitLane[k])
        {
            // The pickups circle their resting points, the right one always opposite the left.
            const BandPickups& p = bandPickups[b];
            const double o = current.orbit[b];
            const double dx = 0.18 * o * orbit.cosPhase / std::max (static_cast<double> (p.shape), 0.1);
            const double dy = 0.18 * o * orbit.sinPhase;
            const auto c = [] (double v) { return std::clamp (v, 0.02, 0.98); };
            const double pm = pi * modeM[i], pn = pi * modeN[i];
            batch.orbitArgument[0][k] = pm * c (p.pickLX + dx);
            batch.orbitArgument[1][k] = pn * c (p.pickLY + dy);
            batch.orbitArgument[2][k] = pm * c (p.pickRX - dx);
            batch.orbitArgument[3][k] = pn * c (p.pickRY - dy);
            anyOrbitLane = true;
        }
        else
        {
            pickLTarget[i] = pickLUse[i] = pickL[i];
            pickRTarget[i] = pickRUse[i] = pickR[i];
            for (auto& argument : batch.orbitArgument)
                argument[k] = 0.0;
        }

        const ModeBasis base = modeBasis (i);
        double f = base.frequency;

        // Motions, always in this order: water, drift, then whoop and pitch.
        if (waterA[i] > 0.0f || waterB[i] > 0.0f)
        {
            const double pool = base.pool;
            if (pool > 0.0)
                f *= 1.0 - 0.09 * pool * slosh.depth * (waterA[i] + (waterB[i] - waterA[i]) * slosh.position);
        }
        if (current.drift[b] > 0.0f)
        {
            std::uint32_t h = (static_cast<std::uint32_t> (modeM[i]) * 0x9E3779B1u) ^ (static_cast<std::uint32_t> (modeN[i]) * 0x85EBCA77u)
                              ^ (static_cast<std::uint32_t> (b) * 0xC2B2AE3Du);
            h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
            h = h ^ (h >> 12);
            const double r1 = static_cast<double> (h & 0xFFFFu) * 65537.0 / 2147483648.0 - 1.0;
            const double r2 = static_cast<double> (h >> 16) * 65537.0 / 2147483648.0 - 1.0;
            f *= 1.0 + 0.006 * current.drift[b] * (drift.walk1 * r1 + drift.walk2 * r2);
        }
        const double bend = static_cast<double> (whoop.level) * current.whoop[b];
        if (bend > 0.0 || pitchMod != 0.0f)
            f *= 1.0 + 0.05 * pitchMod + 0.08 * bend;

        // Near Nyquist a resonator aliases or goes unstable: mute it until it comes back down.
        scratch.muted[k] = ! (f < 0.47 * sampleRate);
        batch.frequency[k] = scratch.muted[k] ? 1000.0 : f;
        batch.logBandDecaySum[k] = base.logBandDecaySum;
        batch.metalDecay[k] = current.metalDecay[b];
        scratch.levelSum[k] = base.levelSum;
    }
    // Whole vectors: the lanes past n get harmless values.
    for (int k = n; k < std::min (RefreshBatch::capacity, (n + 7) & ~7); ++k)
    {
        batch.frequency[k] = 1000.0;
        batch.logBandDecaySum[k] = 0.0;
        batch.metalDecay[k] = 1.0;
        for (auto& argument : batch.orbitArgument)
            argument[k] = 0.0;
    }

    synthesis.refresh (batch, anyOrbitLane);

    for (int k = 0; k < n; ++k)
    {
        const int i = first + k;
        if (scratch.orbitLane[k])
        {
            pickLTarget[i] = static_cast<float> (batch.orbitLeft[k]);
            pickRTarget[i] = static_cast<float> (batch.orbitRight[k]);
        }
        if (scratch.muted[k])
        {
            a1[i] = a2[i] = y1[i] = y2[i] = inputGain[i] = 0.0f;
            energyTerm[i] = mutedTerm;
            continue;
        }
        a1[i] = static_cast<float> (batch.a1[k]);
        a2[i] = static_cast<float> (batch.a2[k]);
        inputGain[i] = static_cast<float> (static_cast<double> (scratch.levelSum[k]) * drive[i]);

        const double powerGain = modePowerGain (a1[i], a2[i]);
        energyTerm[i] = noEnergyTerm;
        if (powerGain > 0.0)
        {
            const double f = batch.frequency[k];
            const double rollOff = f * f / (f * f + 1225.0);
            const double pl = pickLUse[i], pr = pickRUse[i];
            const double term = 0.5 * (pl * pl + pr * pr) * powerGain * rollOff * rollOff;
            energyTerm[i] = term;
            const double g = inputGain[i];
            energyAccumulator += g * g * term;
            const double unitLevelGain = drive[i]; // the weights sum to 1
            gainEnergyAccumulator += unitLevelGain * unitLevelGain * term;
        }
    }
}

void ModeBank::repeatStateCheck (int i) noexcept
{
    if (energyTerm[i] == mutedTerm || ! std::isfinite (y1[i]) || ! std::isfinite (y2[i]))
        y1[i] = y2[i] = 0.0f;
}

void ModeBank::addStoredEnergy (int i) noexcept
{
    const double term = energyTerm[i];
    if (term >= 0.0)
    {
        // The same operations as refreshRange on the same values, so the sums agree bit for bit.
        const double g = inputGain[i];
        energyAccumulator += g * g * term;
        const double unitLevelGain = drive[i];
        gainEnergyAccumulator += unitLevelGain * unitLevelGain * term;
    }
}

void ModeBank::repeatRefresh (int i) noexcept
{
    repeatStateCheck (i);
    addStoredEnergy (i);
}

bool ModeBank::refreshInputsChanged() noexcept
{
    static_assert (sizeof (RefreshInputs) == sizeof (BandParams) + (maxBands + 8) * sizeof (float), "no padding: compared bitwise");
    RefreshInputs now {};
    now.params = current;
    std::copy (std::begin (logBandDecay), std::end (logBandDecay), now.logBandDecay);
    now.orbitCos = orbit.cosPhase;
    now.orbitSin = orbit.sinPhase;
    now.sloshDepth = slosh.depth;
    now.sloshPosition = slosh.position;
    now.walk1 = drift.walk1;
    now.walk2 = drift.walk2;
    now.whoopLevel = whoop.level;
    now.pitchMod = pitchMod;
    // Bitwise, so a value that only settled to within rounding still counts as a change.
    const bool changed = std::memcmp (&now, &lastInputs, sizeof (now)) != 0;
    lastInputs = now;
    return changed;
}

// Two independent slow walks; each mode hears its own fixed mixture of them (refreshRange).
void ModeBank::advanceDrift() noexcept
{
    constexpr float unit = 1.0f / 4194304.0f; // 2^-22: 23 bits onto [0, 2)
    std::uint32_t s = drift.state;
    const float u1 = static_cast<float> ((s * 1664525u + 1013904223u) >> 9) * unit - 1.0f;
    s = s * 389569705u + 1196435762u; // two steps of the same generator at once
    const float u2 = static_cast<float> (s >> 9) * unit - 1.0f;
    drift.state = s;
    drift.walk1 = std::clamp (drift.pole * drift.walk1 + drift.noiseScale * u1, -1.0f, 1.0f);
    drift.walk2 = std::clamp (drift.pole * drift.walk2 + drift.noiseScale * u2, -1.0f, 1.0f);
}

// The bank's own output level, relative to its steady state for unit white noise, bends it sharp.
void ModeBank::followWhoop() noexcept
{
    double level = 0.0;
    if (whoop.samples >= 1 && energySwept > 0.0)
        level = std::min (8.0, std::sqrt (whoop.sumSquares / (2.0 * static_cast<double> (whoop.samples))) / std::sqrt (energySwept));
    const auto goal = static_cast<float> (level);
    whoop.rawLevel = (whoop.rawLevel - goal) * (goal > whoop.rawLevel ? whoop.attack : whoop.release) + goal;
    if (whoop.rawLevel < 1.0e-6f)
        whoop.rawLevel = 0.0f;
    whoop.level = whoop.rawLevel / (0.3f + whoop.rawLevel);
}

void ModeBank::advanceOrbit() noexcept
{
    constexpr float twoPi = 6.28318530717958647692f;
    orbit.phase += static_cast<float> (64.0 / sampleRate) * current.orbitRate * twoPi;
    if (orbit.phase >= twoPi)
        orbit.phase -= twoPi;
    orbit.sinPhase = std::sin (orbit.phase);
    orbit.cosPhase = std::cos (orbit.phase);
}

void ModeBank::glidePickups() noexcept
{
    // Targets move once per sweep; the glide keeps the pickup gains from stepping.
    synthesis.glide (pickLUse, pickLTarget, count);
    synthesis.glide (pickRUse, pickRTarget, count);
}

// Two damped oscillators pushed by the level reaching the plate: the first carries the pool
// between its two positions, the second, slower one makes its depth breathe.
void ModeBank::advanceSlosh() noexcept
{
    constexpr float twoPi = 6.28318530717958647692f;
    slosh.peak = std::max (inputPeak, slosh.peak * slosh.peakRelease);
    const float w = twoPi * current.sloshRate * (1.0f + sloshMod);
    const auto dt = static_cast<float> (64.0 / sampleRate);
    const float push = std::min (1.0f, slosh.peak) * w;

    slosh.vx += ((4.0f * push - w * slosh.x) * w - 0.1f * w * slosh.vx) * dt;
    slosh.x = std::clamp (slosh.x + slosh.vx * dt, -1.5f, 1.5f);
    const float w2 = 0.37f * w;
    slosh.vy += (w2 * (1.11f * push - w2 * slosh.y) - 0.0592f * w * slosh.vy) * dt;
    slosh.y = std::clamp (slosh.y + slosh.vy * dt, -1.0f, 1.0f);

    if (! (std::isfinite (slosh.x) && std::isfinite (slosh.vx) && std::isfinite (slosh.y) && std::isfinite (slosh.vy)))
    {
        slosh.peak = slosh.x = slosh.vx = slosh.y = slosh.vy = 0.0f;
        slosh.position = 0.5f;
        slosh.depth = 0.75f;
        return;
    }
    slosh.position = std::clamp (0.5f * slosh.x + 0.5f, 0.0f, 1.0f);
    slosh.depth = std::clamp (0.25f * slosh.y + 0.75f, 0.5f, 1.0f);
}

void ModeBank::advanceMotions() noexcept
{
    advanceSmoothers();

    if (anyDrift)
        advanceDrift();
    if (anyWhoop || whoop.level > 0.0f)
        followWhoop();
    whoop.sumSquares = 0.0;
    whoop.samples = 0;
    whoop.active = anyWhoop;
    if (anyOrbit)
        advanceOrbit();
}

void ModeBank::controlStep() noexcept
{
    advanceMotions();
    if (anyOrbit)
        glidePickups();
    if (anyWater)
        advanceSlosh();

    sweep();
    idleCheck();
}

void ModeBank::controlStepUnheard() noexcept
{
    advanceMotions();
    if (anyWater)
        advanceSlosh();
    inputPeak = 0.0f; // as the idle check leaves it: the slosh hears nothing of an unheard bank
}

// A slice of the modes per tick; sweptEnergy always describes one whole pass.
void ModeBank::sweep() noexcept
{
    // The orbit's glide moves the pickups the energy term reads: a change every tick.
    if (refreshInputsChanged() || anyOrbit)
    {
        if (energyFromTerms)
        {
            energyAccumulator = gainEnergyAccumulator = 0.0;
            for (int i = 0; i < sweepPosition; ++i)
                addStoredEnergy (i);
            energyFromTerms = false;
        }
        settledModes = 0;
    }

    const int slice = std::min (count, refreshPerTick);
    const bool settled = settledModes >= count;
    if (! settled)
        settledModes += slice;

    if (energyFromTerms)
    {
        // A silent bank's states are all zero and stay so until it wakes.
        if (! silent)
            for (int k = 0, i = sweepPosition; k < slice; ++k, i = i + 1 < count ? i + 1 : 0)
                repeatStateCheck (i);
        sweepPosition = (sweepPosition + slice) % count;
        return;
    }

    for (int remaining = slice; remaining > 0;)
    {
        const int length = std::min (remaining, count - sweepPosition);
        if (settled)
            for (int i = sweepPosition; i < sweepPosition + length; ++i)
                repeatRefresh (i);
        else
            refreshRange (sweepPosition, length);
        remaining -= length;
        sweepPosition += length;
        if (sweepPosition >= count)
        {
            sweepPosition = 0;
            energySwept = energyAccumulator;
            gainEnergySwept = gainEnergyAccumulator;
            energyAccumulator = gainEnergyAccumulator = 0.0;
            energyFromTerms = settled;
        }
    }
}

void ModeBank::idleCheck() noexcept
{
    if (! silent && count > 0 && inputPeak == 0.0f)
    {
        float largest = 0.0f;
        for (int i = 0; i < count; ++i)
            largest = std::max (largest, std::max (std::abs (y1[i]), std::abs (y2[i])));
        if (largest < 1e-9f)
        {
            std::fill (std::begin (y1), std::end (y1), 0.0f);
            std::fill (std::begin (y2), std::end (y2), 0.0f);
            silent = true;
        }
    }
    inputPeak = 0.0f;
}

void ModeBank::process (const float* input, float* left, float* right, int n) noexcept
{
    float peak = 0.0f;
    for (int j = 0; j < n; ++j)
        peak = std::max (peak, std::abs (input[j]));
    inputPeak = std::max (inputPeak, peak);

    if (silent)
    {
        if (peak == 0.0f)
            return;
        silent = false;
    }

    if (count == 0)
    {
        if (whoop.active)
            whoop.samples += n;
        return;
    }

    // Modes past the count have zero coefficients and pickups, so the kernel runs whole vectors.
    float sumL[maxSynthesisBlock], sumR[maxSynthesisBlock];
    const ModeArrays modes { a1, a2, y1, y2, inputGain, pickLUse, pickRUse };
    for (int done = 0; done < n; done += maxSynthesisBlock)
    {
        const int length = std::min (n - done, maxSynthesisBlock);
        synthesis.function (modes, count, input + done, length, sumL, sumR);
        for (int j = 0; j < length; ++j)
        {
            left[done + j] += sumL[j];
            right[done + j] += sumR[j];
        }
        if (whoop.active)
        {
            for (int j = 0; j < length; ++j)
                whoop.sumSquares += static_cast<double> (sumL[j]) * sumL[j] + static_cast<double> (sumR[j]) * sumR[j];
            whoop.samples += length;
        }
    }
}

ModeBank::ModeState ModeBank::mode (int index) const noexcept
{
    const int i = std::clamp (index, 0, maxModes - 1);
    return { a1[i], a2[i], y1[i], y2[i], inputGain[i], pickLUse[i], pickRUse[i], pickLTarget[i], pickRTarget[i] };
}

} // namespace quelvane
