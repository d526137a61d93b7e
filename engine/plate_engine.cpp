#include "plate_engine.h"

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
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    wetChain.prepare (rate, settings);
    samplesToTick = 0;
    ticksRun = 0;
    subBlocks = 0;
    pitchBendTarget = 0.0f;
    modWheelTarget = 0.0f;
    std::fill (std::begin (bankInput), std::end (bankInput), 0.0f);
    applySettings (settings);
    wetChain.snap();
}

void PlateEngine::applySettings (const EngineSettings& settings) noexcept
{
    current = settings;
    wetChain.setTargets (settings);
}

void PlateEngine::setMidiControllers (float pitchBend, float modWheel) noexcept
{
    pitchBendTarget = std::isfinite (pitchBend) ? std::clamp (pitchBend, -1.0f, 1.0f) : 0.0f;
    modWheelTarget = std::isfinite (modWheel) && modWheel > 0.0f ? std::min (modWheel, 1.0f) : 0.0f;
}

void PlateEngine::stopWorker() noexcept
{
}

MotionValues PlateEngine::motionValues() const noexcept
{
    MotionValues values;
    values.limiterGain = wetChain.limiterGain();
    return values;
}

void PlateEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples,
                           const float* sidechainLeft, const float* sidechainRight) noexcept
{
    sidechainActive = sidechainLeft != nullptr && current.sidechainOn;

    int done = 0;
    while (done < numSamples)
    {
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
}

void PlateEngine::processSubBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                                   const float*, const float*) noexcept
{
    ++subBlocks;

    // The plates' input; positions count from 1 at the tick's first sample.
    const int firstPosition = controlTickSamples - samplesToTick + 1;
    for (int i = 0; i < n; ++i)
    {
        const float mono = WetChain::monoInput (inLeft[i], inRight[i]);
        bankInput[i] = wetChain.frontEnd (mono, firstPosition + i);
    }

    // The plates are not connected yet: wetLeft/wetRight stay zero, so the wet path is silent.

    wetChain.processWetPair (wetLeft, wetRight, n);
    wetChain.mix (inLeft, inRight, outLeft, outRight, wetLeft, wetRight, n);
}

} // namespace quelvane
