#include "motion_sources.h"

#include <algorithm>

namespace quelvane
{

namespace
{
    float tickCoefficient (double numerator, double sampleRate) noexcept
    {
        return static_cast<float> (std::exp (-numerator / sampleRate));
    }

    float amount (float v, float fallback) noexcept
    {
        return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : fallback;
    }

    // env follows peak: attack while the peak is above it, release otherwise.
    void follow (float& env, float peak, float attack, float release) noexcept
    {
        env = (env - peak) * (peak > env ? attack : release) + peak;
    }
} // namespace

void MotionSources::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    envAttack = tickCoefficient (6400.0, rate);
    fastRelease = tickCoefficient (533.33, rate);
    slowRelease = tickCoefficient (53.33, rate);
    midiGlide = tickCoefficient (3200.0, rate);

    sidechainPeak = mainPeak = 0.0f;
    scEnv = fastEnv = slowEnv = 0.0f;
    bloom = 1.0f;
    bend = {};
    mod = {};
    pitch = sloshAmount = whoopDrive = sloshDrive = 0.0f;

    // Switches off, amounts 0 and the follow setting 0.5 until the first settings arrive.
    setSettings (EngineSettings {});
}

void MotionSources::setSettings (const EngineSettings& settings) noexcept
{
    midiOn = settings.midiOn;
    scWhoop = amount (settings.scWhoop, 0.0f);
    scSlosh = amount (settings.scSlosh, 0.0f);
    scBloom = amount (settings.scBloom, 0.0f);
    scFollow = amount (settings.scFollow, 0.5f);

    // The follow setting stretches attack from 42 ms to about 402 ms and release from 150 ms to 1.35 s.
    const double ticksPerSecond = rate / 64.0;
    const double f = scFollow;
    scAttack = static_cast<float> (std::exp (-1.0 / (0.042 * std::pow (9.571, f) * ticksPerSecond)));
    scRelease = static_cast<float> (std::exp (-1.0 / (0.15 * std::pow (9.0, f) * ticksPerSecond)));
}

void MotionSources::setMidiTargets (float pitchBend, float modWheel) noexcept
{
    bend.target = std::isfinite (pitchBend) ? std::clamp (pitchBend, -1.0f, 1.0f) : 0.0f;
    mod.target = std::isfinite (modWheel) && modWheel > 0.0f ? std::min (modWheel, 1.0f) : 0.0f;
}

void MotionSources::tick (bool sidechainActive) noexcept
{
    // Soft saturation of the sidechain peak: 0.5 already gives 0.94.
    const float scTarget = sidechainActive && sidechainPeak > 0.0f
                               ? static_cast<float> (1.0 - std::exp (-5.5 * static_cast<double> (sidechainPeak)))
                               : 0.0f;
    follow (scEnv, scTarget, scAttack, scRelease);
    if (scEnv < 1.0e-6f)
        scEnv = 0.0f;

    // Bloom: the fast follower drops below the slow one only once the main input dies away.
    follow (fastEnv, mainPeak, envAttack, fastRelease);
    follow (slowEnv, mainPeak, envAttack, slowRelease);
    const float w = slowEnv > 1.0e-6f ? 1.0f - fastEnv / slowEnv : 0.0f;
    bloom = 1.0f + scBloom * (w < 0.0f ? -1.0f : std::min (w, 1.0f) - 1.0f);

    sidechainPeak = 0.0f;
    mainPeak = 0.0f;

    bend.advance (midiGlide);
    mod.advance (midiGlide);

    // Bend and mod wheel keep gliding while MIDI is off, so switching it on takes them as they are.
    const float midiBend = midiOn ? bend.current : 0.0f;
    const float midiMod = midiOn ? mod.current : 0.0f;
    pitch = std::clamp (midiBend + scWhoop * scEnv * bloom, -1.0f, 1.0f);
    sloshAmount = std::max (0.0f, midiMod + scSlosh * scEnv);

    whoopDrive = scEnv * scWhoop * bloom;
    sloshDrive = scEnv * scSlosh;
}

} // namespace quelvane
