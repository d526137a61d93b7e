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
    samplesToTick = 0;
    ticksRun = 0;
    subBlocks = 0;
    pitchBendTarget = 0.0f;
    modWheelTarget = 0.0f;
    std::fill (std::begin (bankInput), std::end (bankInput), 0.0f);
    applySettings (settings);
}

void PlateEngine::applySettings (const EngineSettings& settings) noexcept
{
    current = settings;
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
    return {};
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
}

void PlateEngine::processSubBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                                   const float*, const float*) noexcept
{
    ++subBlocks;
    // The plates are not connected yet: the wet path is silent and the output is the dry signal.
    const float dry = 1.0f - std::clamp (current.mix, 0.0f, 1.0f);
    const bool monoOut = outRight == outLeft;
    for (int i = 0; i < n; ++i)
    {
        const float l = std::isfinite (inLeft[i]) ? inLeft[i] : 0.0f;
        const float r = std::isfinite (inRight[i]) ? inRight[i] : 0.0f;
        outLeft[i] = dry * l;
        if (! monoOut)
            outRight[i] = dry * r;
    }
}

} // namespace quelvane
