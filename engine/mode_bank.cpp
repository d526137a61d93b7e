/*
 * Runs a bank of resonant modes loaded from a mode table, refreshing their per-mode coefficients a
 * slice at a time on each control tick and mixing their output into a stereo buffer. A table
 * enters through copyTable, by way of loadForPrepare or loadAndClear. setParams sets the targets
 * that advanceSmoothers glides current towards. Each controlStep advances the motions, pickups and
 * slosh, then sweeps refreshPerTick modes and may mark the bank silent. process feeds inputPeak
 * and whoop from the audio. Per-mode basis values are cached under a generation stamp, and once
 * inputs stop changing, passes reuse stored energy terms.
 */
#include "mode_bank.h"

#include "exact_float.h"
#include "glide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quelvane
{

namespace
{
    // A band index past the last band falls back to band 0, so a bad table entry never indexes
    // outside the per-band arrays.
    int bandOf (std::uint8_t band) noexcept { return band < maxBands ? band : 0; }

    // Both sentinels are negative so addStoredEnergy skips them; mutedTerm also makes
    // repeatStateCheck keep that mode's states at zero.
    constexpr double mutedTerm = -2.0;
    constexpr double noEnergyTerm = -1.0;
} // namespace

void ModeBank::reset (double rate) noexcept
{
    sampleRate = rate;
    // At 48 kHz smoothing is exp(-1280/48000) ≈ 0.974 and rateSmoothing ≈ 0.987, so rate
    // parameters glide more slowly.
    smoothing = static_cast<float> (std::exp (-1280.0 / rate));
    rateSmoothing = static_cast<float> (std::exp (-640.0 / rate));

    // At 96 kHz perTick is 0.5.
    const double perTick = 48000.0 / rate; // tick constants are tuned at 48 kHz
    orbit = {};
    whoop.reset (perTick);
    drift.reset (perTick);
    slosh.reset (perTick);
    pitchMod = 0.0f;
    sloshMod = 0.0f;

    clearStates();
    inputPeak = 0.0f;
    // The next setParams then takes its values at once and refreshes every mode instead of
    // gliding.
    initialised = false;
}

void ModeBank::clearStates() noexcept
{
    std::fill (std::begin (y1), std::end (y1), 0.0f);
    std::fill (std::begin (y2), std::end (y2), 0.0f);
    sweepPosition = 0;
    energyAccumulator = gainEnergyAccumulator = 0.0;
    silent = false;
    settledModes = 0;
    energyFromTerms = false;
}

void ModeBank::copyTable (const ModeTable& table) noexcept
{
    // Out-of-range counts are clamped so the loops below stay inside the arrays.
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
    // A new table makes every cached basis stale.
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
    // The old states belong to the old modes.
    clearStates();
}

void ModeBank::loadForPrepare (const ModeTable& table) noexcept
{
    copyTable (table);
    // Before the first setParams there are no current parameters to compute coefficients from, so
    // setParams does the first refresh.
    if (initialised)
        refreshAll();
}

void ModeBank::loadAndClear (const ModeTable& table) noexcept
{
    copyTable (table);
    // Zeroed coefficients and input gains keep the bank silent until sweeps refresh it. The swept
    // energies are seeded with norm squared until a first pass completes.
    std::fill (std::begin (inputGain), std::end (inputGain), 0.0f);
    std::fill (std::begin (a1), std::end (a1), 0.0f);
    std::fill (std::begin (a2), std::end (a2), 0.0f);
    const double norm = table.norm;
    energySwept = gainEnergySwept = norm * norm;
}

void ModeBank::setParams (const BandParams& params) noexcept
{
    // After the first call only the target moves; advanceSmoothers glides current towards it each
    // tick.
    target = clampBandParams (params);
    if (initialised)
        return;

    current = target;
    // The logs of the band decays are cached, here and in advanceSmoothers, for the weighted log
    // sum in modeBasis.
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
    // whoop.active also decides whether process accumulates whoop's sums.
    whoop.active = anyWhoop;
    initialised = true;
    refreshAll();
}

void ModeBank::jumpToTargets() noexcept
{
    // With initialised cleared, setParams copies target straight into current and refreshes every
    // mode.
    initialised = false;
    setParams (target);
}

void ModeBank::setModulation (float pitch, float sloshAmount) noexcept
{
    pitchMod = pitch;
    sloshMod = sloshAmount;
}

void ModeBank::advanceSmoothers() noexcept
{
    forEachBandParam (current, target, [this] (float& now, float goal, bool isRate) {
        // Rate parameters use the slower coefficient.
        now = glideStep (now, goal, isRate ? rateSmoothing : smoothing);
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
    // Refreshes every mode in batches of at most capacity, then records the totals as one complete
    // pass and restarts the sweep at mode 0.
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
    // Any bit difference in the values the basis rests on invalidates every mode's cached basis.
    if (std::memcmp (&now, &lastBasisInputs, sizeof (now)) != 0)
    {
        lastBasisInputs = now;
        invalidateBasis();
    }
}

void ModeBank::invalidateBasis() noexcept
{
    // Bumping the generation invalidates all stamps at once; a stamp matches only if it was
    // written after the latest bump.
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
    // Example: q = 4 and dispersion 0.5 give (16 - 4)·0.5 + 4 = 10, a root of about 3.162.
    // Dispersion 0 scales with sqrt(q), 1 with q, and the max keeps the root from going negative.
    m.frequency = static_cast<double> (current.metalFreq[b]) * current.freqScale
                  * std::sqrt (std::max (0.0, (q * q - q) * current.dispersion + q));
    // The band weights at the mode's frequency blend water, band-decay logs and levels into one
    // value each.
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
        // A non-finite state is zeroed before the refresh so it cannot keep feeding the filter.
        if (! std::isfinite (y1[i]) || ! std::isfinite (y2[i]))
            y1[i] = y2[i] = 0.0f;

        scratch.orbitLane[k] = current.orbit[b] > 0.0f;
        if (scratch.orbitLane[k])
        {
            const OrbitArguments a = orbitArguments (bandPickups[b], current.orbit[b], orbit, modeM[i], modeN[i]);
            batch.orbitArgument[0][k] = a.leftX;
            batch.orbitArgument[1][k] = a.leftY;
            batch.orbitArgument[2][k] = a.rightX;
            batch.orbitArgument[3][k] = a.rightY;
            anyOrbitLane = true;
        }
        else
        {
            // Without orbit, the pickups snap back to the table values at once rather than
            // gliding.
            pickLTarget[i] = pickLUse[i] = pickL[i];
            pickRTarget[i] = pickRUse[i] = pickR[i];
            // Zero arguments keep the batched sines of non-orbit lanes harmless.
            for (auto& argument : batch.orbitArgument)
                argument[k] = 0.0;
        }

        const ModeBasis base = modeBasis (i);
        double f = base.frequency;

        // Motions, always in this order: water, drift, then whoop and pitch.
        if (waterA[i] > 0.0f || waterB[i] > 0.0f)
        {
            const double pool = base.pool;
            // A zero pool means no water at this mode's frequency, so slosh is skipped.
            if (pool > 0.0)
                f *= sloshFactor (pool, waterA[i], waterB[i], slosh);
        }
        if (current.drift[b] > 0.0f)
            f *= driftFactor (current.drift[b], drift, modeM[i], modeN[i], b);
        const double bend = whoopBend (whoop, current.whoop[b]);
        if (bend > 0.0 || ! isExactlyZero (pitchMod)) // no bend at all leaves the frequency as it is
            f *= pitchFactor (pitchMod, bend);

        // Near Nyquist a resonator aliases or goes unstable: mute it until it comes back down.
        scratch.muted[k] = ! (f < 0.47 * sampleRate);
        // Muted lanes get a plain 1000 Hz so the batched maths stays finite; their results are
        // dropped below.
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

    // Orbit pickups are computed only when some lane orbits.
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
            // A muted mode is silenced completely, states included, and its term marks it for
            // later repeated passes.
            a1[i] = a2[i] = y1[i] = y2[i] = inputGain[i] = 0.0f;
            energyTerm[i] = mutedTerm;
            continue;
        }
        a1[i] = static_cast<float> (batch.a1[k]);
        a2[i] = static_cast<float> (batch.a2[k]);
        // A mode's input gain is the blended band level times its drive.
        inputGain[i] = static_cast<float> (static_cast<double> (scratch.levelSum[k]) * drive[i]);

        const double powerGain = modePowerGain (a1[i], a2[i]);
        // Modes without a positive power gain add no energy and are skipped by later repeated
        // passes.
        energyTerm[i] = noEnergyTerm;
        if (powerGain > 0.0)
        {
            const double f = batch.frequency[k];
            // Since 1225 = 35², the roll-off is 0.5 at 35 Hz and about 0.99 at 350 Hz, and it is
            // squared below.
            const double rollOff = f * f / (f * f + 1225.0);
            const double pl = pickLUse[i], pr = pickRUse[i];
            const double term = 0.5 * (pl * pl + pr * pr) * powerGain * rollOff * rollOff;
            energyTerm[i] = term;
            addEnergy (i, term);
        }
    }
}

void ModeBank::repeatStateCheck (int i) noexcept
{
    // Repeats refreshRange's state checks without recomputing any coefficients.
    if (exactlySame (energyTerm[i], mutedTerm) || ! std::isfinite (y1[i]) || ! std::isfinite (y2[i]))
        y1[i] = y2[i] = 0.0f;
}

void ModeBank::addStoredEnergy (int i) noexcept
{
    const double term = energyTerm[i];
    if (term >= 0.0)
        addEnergy (i, term);
}

void ModeBank::repeatRefresh (int i) noexcept
{
    repeatStateCheck (i);
    addStoredEnergy (i);
}

bool ModeBank::refreshInputsChanged() noexcept
{
    // The assert ties the bitwise comparison below to a layout without padding.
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
    // Always stored, so each tick is compared with the one before.
    lastInputs = now;
    return changed;
}

void ModeBank::glidePickups() noexcept
{
    // Targets move once per sweep; the glide keeps the pickup gains from stepping.
    synthesis.glide (pickLUse, pickLTarget, count);
    synthesis.glide (pickRUse, pickRTarget, count);
}

void ModeBank::advanceMotions() noexcept
{
    advanceSmoothers();

    // Whoop advances every tick with anyWhoop passed in; drift and orbit move only while some band
    // uses them.
    if (anyDrift)
        drift.advance();
    whoop.advance (anyWhoop, energySwept);
    if (anyOrbit)
        orbit.advance (current.orbitRate, sampleRate);
}

void ModeBank::controlStep() noexcept
{
    advanceMotions();
    if (anyOrbit)
        glidePickups();
    if (anyWater)
        slosh.advance (inputPeak, current.sloshRate, sloshMod, sampleRate);

    // Sweeping after the motions lets this tick's refresh see their new values.
    sweep();
    idleCheck();
}

void ModeBank::controlStepUnheard() noexcept
{
    // Keeps the motions and slosh in step with a heard bank, but refreshes nothing and skips the
    // silence check.
    advanceMotions();
    if (anyWater)
        slosh.advance (inputPeak, current.sloshRate, sloshMod, sampleRate);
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
            // A change while stored terms were in use rebuilds the partial sum from the stored
            // terms of the modes already passed, and settling starts over.
            energyAccumulator = gainEnergyAccumulator = 0.0;
            for (int i = 0; i < sweepPosition; ++i)
                addStoredEnergy (i);
            energyFromTerms = false;
        }
        settledModes = 0;
    }

    const int slice = std::min (count, refreshPerTick);
    // Once count modes have been refreshed with unchanged inputs, the coefficients are settled and
    // later passes repeat stored terms.
    const bool settled = settledModes >= count;
    if (! settled)
        settledModes += slice;

    // After a settled full pass the swept energy is already exact, so only the position and the
    // state checks move on.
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
        // Example: with count 10, position 8 and slice 4, modes 8 and 9 end a pass, then modes 0
        // and 1 start the next.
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
            // Stored terms stand in only when the whole pass was settled.
            energyFromTerms = settled;
        }
    }
}

void ModeBank::idleCheck() noexcept
{
    // Checked only when no input was heard since the last tick.
    if (! silent && count > 0 && isExactlyZero (inputPeak))
    {
        float largest = 0.0f;
        for (int i = 0; i < count; ++i)
            largest = std::max (largest, std::max (std::abs (y1[i]), std::abs (y2[i])));
        // Below 1e-9 all states are zeroed and process returns early until input arrives.
        if (largest < 1e-9f)
        {
            std::fill (std::begin (y1), std::end (y1), 0.0f);
            std::fill (std::begin (y2), std::end (y2), 0.0f);
            silent = true;
        }
    }
    // Cleared every tick, so inputPeak covers only the audio since the last control step.
    inputPeak = 0.0f;
}

void ModeBank::process (const float* input, float* left, float* right, int n) noexcept
{
    float peak = 0.0f;
    for (int j = 0; j < n; ++j)
        peak = std::max (peak, std::abs (input[j]));
    // A running maximum across the process calls between control steps.
    inputPeak = std::max (inputPeak, peak);

    if (silent)
    {
        if (isExactlyZero (peak)) // any input at all wakes the bank
            return;
        silent = false;
    }

    if (count == 0)
    {
        // With no modes, whoop still counts the samples while adding nothing to its sum of
        // squares.
        if (whoop.active)
            whoop.samples += n;
        return;
    }

    // Modes past the count have zero coefficients and pickups, so the kernel runs whole vectors.
    float sumL[maxSynthesisBlock], sumR[maxSynthesisBlock];
    const ModeArrays modes { a1, a2, y1, y2, inputGain, pickLUse, pickRUse };
    // Runs in chunks of maxSynthesisBlock to fit the stack buffers.
    for (int done = 0; done < n; done += maxSynthesisBlock)
    {
        const int length = std::min (n - done, maxSynthesisBlock);
        synthesis.function (modes, count, input + done, length, sumL, sumR);
        for (int j = 0; j < length; ++j)
        {
            // Adds into left and right rather than overwriting, so the caller's buffers must
            // already hold what should be summed.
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
    // Clamped, so any index reads a valid slot; modes past the count read as zeros.
    const int i = std::clamp (index, 0, maxModes - 1);
    return { a1[i], a2[i], y1[i], y2[i], inputGain[i], pickLUse[i], pickRUse[i], pickLTarget[i], pickRTarget[i] };
}

} // namespace quelvane
