/*
 * Plays two mode banks through a wet chain and crossfades between them whenever the table worker
 * delivers a new table. prepare builds the first table on the calling thread, loads it into both
 * banks and starts the worker last. applySettings forwards settings to the wet chain, the motion
 * sources and the banks, and posts geometry to the worker only when it has really changed. process
 * cuts each host block into sub-blocks that end on control ticks. Each tick advances the sources,
 * banks, crossfade and gains, and may swap in a waiting table. Silent input with quiet banks takes
 * a resting path that skips the banks.
 */
#include "plate_engine.h"

#include "exact_float.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quelvane
{

PlateEngine::PlateEngine() = default;

PlateEngine::~PlateEngine()
{
    stopWorker();
}

void PlateEngine::prepare (const EngineSettings& settings, double sampleRate)
{
    stopWorker();
    // Zero, negative or non-finite rates fall back to 44.1 kHz.
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    wetChain.prepare (rate, settings);

    // The first table is built here, while the worker is stopped, so the plates ring at once.
    ModeTableRequest request;
    request.sampleRate = rate;
    postedGeometry = modeGeometryFrom (settings);
    request.setGeometry (postedGeometry);
    // If this build fails, preparedTable keeps its previous contents.
    worker.buildNow (request, preparedTable);

    const BandParams params = bandParamsFrom (settings);
    // At 48 kHz this is exp(-1280 / 48000), about 0.974, applied once per tick.
    const auto gainCoefficient = static_cast<float> (std::exp (-1280.0 / rate));
    for (int b = 0; b < 2; ++b)
    {
        banks[b].reset (rate);
        banks[b].loadForPrepare (preparedTable);
        banks[b].setParams (params);
        bankGains[b].coefficient = gainCoefficient;
        bankGains[b].setTable (preparedTable.norm);
    }
    activeBank = 0;
    crossfade = {};
    crossfade.length = BankCrossfade::lengthFor (rate);
    // Tables answering requests from before this prepare are stale.
    lastAppliedSequence = worker.requestCounter();

    samplesToTick = 0;
    ticksRun = 0;
    subBlocks = 0;
    sources.prepare (rate);
    std::fill (std::begin (bankInput), std::end (bankInput), 0.0f);
    // Settings are applied before the snaps below, so the wet chain and bank gains start at their
    // targets instead of gliding from defaults.
    applySettings (settings);
    wetChain.snap();
    for (int b = 0; b < 2; ++b)
    {
        bankGains[b].setTarget (banks[b].gainEnergy(), avgMetalDecay);
        bankGains[b].snap();
    }
    // Last, so the engine is ready to play with the first table should the thread not start.
    worker.start (request);
}

void PlateEngine::applySettings (const EngineSettings& settings) noexcept
{
    current = settings;
    wetChain.setTargets (settings);
    sources.setSettings (settings);

    const BandParams params = bandParamsFrom (settings);
    banks[0].setParams (params);
    banks[1].setParams (params);
    // Averages metal decay over the plates in use. The clamp keeps the divisor at 1 or more: 3
    // plates at 0.2, 0.4 and 0.6 give 0.4.
    const int plates = std::clamp (settings.plates, 1, maxBands);
    const BandParams used = clampBandParams (params);
    float metalDecaySum = 0.0f;
    for (int b = 0; b < plates; ++b)
        metalDecaySum += used.metalDecay[b];
    avgMetalDecay = metalDecaySum / static_cast<float> (plates);

    const ModeGeometry geometry = modeGeometryFrom (settings);
    // Changes under the threshold post nothing, so parameter noise does not flood the worker.
    // postedGeometry records the last geometry posted, not the last one built.
    if (geometryChanged (postedGeometry, geometry))
    {
        postedGeometry = geometry;
        worker.postRequest (geometry);
    }
}

void PlateEngine::startAt (const EngineSettings& settings) noexcept
{
    // After applying settings, every bank, wet-chain value and gain lands on its target at once
    // instead of gliding.
    applySettings (settings);
    wetChain.snap();
    for (int b = 0; b < 2; ++b)
    {
        banks[b].jumpToTargets();
        bankGains[b].setTarget (banks[b].gainEnergy(), avgMetalDecay);
        bankGains[b].snap();
    }
}

void PlateEngine::setMidiControllers (float pitchBend, float modWheel) noexcept
{
    sources.setMidiTargets (pitchBend, modWheel);
}

void PlateEngine::stopWorker() noexcept
{
    worker.stop();
}

MotionValues PlateEngine::motionValues() const noexcept
{
    MotionValues values;
    values.limiterGain = wetChain.limiterGain();
    const ModeBank& active = banks[activeBank];
    values.sloshPosition = active.sloshPosition();
    values.sloshDepth = active.sloshDepth();
    values.orbitPhase = active.orbitPhase();
    values.sidechainWhoopDrive = sources.sidechainWhoopDrive();
    values.sidechainSloshDrive = sources.sidechainSloshDrive();
    return values;
}

void PlateEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples,
                           const float* sidechainLeft, const float* sidechainRight) noexcept
{
    // The sidechain counts only with a left buffer and the switch on; the right buffer is
    // optional.
    sidechainActive = sidechainLeft != nullptr && current.sidechainOn;

    int done = 0;
    while (done < numSamples)
    {
        // samplesToTick carries over between blocks. With 10 samples left to the tick and a
        // 100-sample block, the first sub-block is 10 samples, then a tick runs, and the rest is
        // cut at tick length.
        if (samplesToTick == 0)
        {
            controlTick();
            samplesToTick = controlTickSamples;
        }
        const int n = std::min (samplesToTick, numSamples - done);
        processSubBlock (inLeft + done, inRight + done, outLeft + done, outRight + done, n,
                         sidechainLeft != nullptr ? sidechainLeft + done : nullptr,
                         sidechainRight != nullptr ? sidechainRight + done : nullptr);
        samplesToTick -= n;
        done += n;
    }
}

void PlateEngine::controlTick() noexcept
{
    ++ticksRun;
    wetChain.tick();

    // Sources tick first so both banks receive this tick's modulation.
    sources.tick (sidechainActive);
    banks[0].setModulation (sources.pitchMod(), sources.sloshMod());
    banks[1].setModulation (sources.pitchMod(), sources.sloshMod());

    // The bank that is neither playing nor fading out is cleared at its next load: only its motions
    // need to move on.
    banks[activeBank].controlStep();
    if (otherBankHeard())
        banks[1 - activeBank].controlStep();
    else
        banks[1 - activeBank].controlStepUnheard();

    // Tables are taken only between fades, so at most two banks are heard. A table arriving
    // mid-fade waits, and a newer one replaces it.
    if (crossfade.running())
        crossfade.advance();
    else
        takeWaitingTable();

    for (int b = 0; b < 2; ++b)
    {
        bankGains[b].setTarget (banks[b].gainEnergy(), avgMetalDecay);
        bankGains[b].advance();
    }
}

void PlateEngine::takeWaitingTable() noexcept
{
    const ModeTable* table = worker.takeTable();
    // Drops tables answering requests from before the last prepare, and tables already applied.
    if (table == nullptr || table->sequence <= lastAppliedSequence)
        return;
    lastAppliedSequence = table->sequence;

    const int idle = 1 - activeBank;
    // The idle bank takes the new table and becomes active; the previously active bank is the one
    // that fades out.
    banks[idle].loadAndClear (*table);
    bankGains[idle].setTable (table->norm);
    activeBank = idle;
    crossfade.start();
}

void PlateEngine::runBanks (int n) noexcept
{
    std::fill (wetLeft, wetLeft + n, 0.0f);
    std::fill (wetRight, wetRight + n, 0.0f);
    banks[activeBank].process (bankInput, wetLeft, wetRight, n);

    // During a fade both banks render separately, each scaled by its smoothed gain times its
    // crossfade gain.
    if (otherBankHeard())
    {
        const int other = 1 - activeBank;
        std::fill (fadeLeft, fadeLeft + n, 0.0f);
        std::fill (fadeRight, fadeRight + n, 0.0f);
        banks[other].process (bankInput, fadeLeft, fadeRight, n);

        const float newGain = bankGains[activeBank].current * crossfade.newGain;
        const float oldGain = bankGains[other].current * crossfade.oldGain;
        for (int i = 0; i < n; ++i)
        {
            wetLeft[i] = wetLeft[i] * newGain + fadeLeft[i] * oldGain;
            wetRight[i] = wetRight[i] * newGain + fadeRight[i] * oldGain;
        }
        if (! crossfade.running())
            crossfade.oldGain = 0.0f; // the old bank rests from the next sub-block on
        return;
    }

    // With one bank heard, only its smoothed gain applies.
    const float gain = bankGains[activeBank].current;
    for (int i = 0; i < n; ++i)
    {
        wetLeft[i] *= gain;
        wetRight[i] *= gain;
    }
}

void PlateEngine::processSubBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                                   const float* sidechainLeft, const float* sidechainRight) noexcept
{
    ++subBlocks;

    bool silentIn = true;
    for (int i = 0; i < n; ++i)
    {
        const float mono = WetChain::monoInput (inLeft[i], inRight[i]);
        sources.followMain (mono);
        bankInput[i] = mono;
        silentIn = silentIn && isExactlyZero (mono);
    }
    // Resting needs every mono sample exactly zero, restingAllowed set and all of resting's
    // conditions.
    const bool rest = silentIn && restingAllowed && resting();
    if (! rest)
    {
        // The plates' input; positions count from 1 at the tick's first sample.
        const int firstPosition = controlTickSamples - samplesToTick + 1;
        // Right after a tick samplesToTick equals controlTickSamples, so positions run 1..n; a
        // sub-block starting 10 samples into the tick starts at 11.
        for (int i = 0; i < n; ++i)
            bankInput[i] = wetChain.frontEnd (bankInput[i], firstPosition + i);
    }
    // Read before the mix below: a host may hand the sidechain in a channel the output overwrites.
    if (sidechainActive)
    {
        for (int i = 0; i < n; ++i)
            sources.followSidechain (sidechainRight != nullptr ? (sidechainLeft[i] + sidechainRight[i]) * 0.5f : sidechainLeft[i]);
    }

    if (rest)
    {
        // Exactly what the full path gives here: silent banks add nothing, a limiter at rest passes zeros.
        ++restingSubBlocks;
        wetChain.passSilence (n);
        std::fill (wetLeft, wetLeft + n, 0.0f);
        std::fill (wetRight, wetRight + n, 0.0f);
        // A finished fade also ends here, so the old bank is not processed once it is resting.
        if (! crossfade.running())
            crossfade.oldGain = 0.0f;
    }
    else
    {
        runBanks (n);
        wetChain.processWetPair (wetLeft, wetRight, n);
    }
    wetChain.mix (inLeft, inRight, outLeft, outRight, wetLeft, wetRight, n);
}

bool PlateEngine::otherBankHeard() const noexcept { return crossfade.running() || crossfade.oldGain > 0.0f; }

bool PlateEngine::resting() const noexcept
{
    // The other bank counts only while it can be heard, and the wet chain must be at rest as well.
    return banks[activeBank].isSilent() && (! otherBankHeard() || banks[1 - activeBank].isSilent()) && wetChain.atRest();
}

} // namespace quelvane
