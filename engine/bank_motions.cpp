/*
 * Advances the control-rate motions: orbit's phase, whoop's level follower, drift's two random
 * walks and slosh's pair of damped oscillators. One tick stands for 64 samples. Each reset raises
 * its 48 kHz pole to perTick, so the times in seconds stay the same at any sample rate.
 */
#include "bank_motions.h"

#include <cmath>

namespace quelvane
{

namespace
{
    constexpr float twoPi = 6.28318530717958647692f;
} // namespace

void OrbitMotion::advance (float rate, double sampleRate) noexcept
{
    // A single subtraction wraps the phase, which holds only while one tick's step stays under a
    // full turn.
    phase += static_cast<float> (64.0 / sampleRate) * rate * twoPi;
    if (phase >= twoPi)
        phase -= twoPi;
    sinPhase = std::sin (phase);
    cosPhase = std::cos (phase);
}

void WhoopMotion::reset (double perTick) noexcept
{
    *this = {};
    // For example, at 96 kHz perTick is 0.5, so the attack pole becomes sqrt(0.992), about 0.996.
    attack = static_cast<float> (std::pow (0.992, perTick));
    release = static_cast<float> (std::pow (0.9967, perTick));
}

void WhoopMotion::follow (double sweptEnergy) noexcept
{
    double heard = 0.0;
    if (samples >= 1 && sweptEnergy > 0.0)
        heard = std::min (8.0, std::sqrt (sumSquares / (2.0 * static_cast<double> (samples))) / std::sqrt (sweptEnergy));
    const auto goal = static_cast<float> (heard);
    // A one-pole glide toward goal: the attack pole when rising, the release pole when falling.
    rawLevel = (rawLevel - goal) * (goal > rawLevel ? attack : release) + goal;
    if (rawLevel < 1.0e-6f)
        rawLevel = 0.0f;
    // A rawLevel of 0.3 gives 0.5, and the cap of 8 gives 8/8.3.
    level = rawLevel / (0.3f + rawLevel);
}

void DriftMotion::reset (double perTick) noexcept
{
    *this = {};
    pole = static_cast<float> (std::pow (0.99989, perTick));
    const double p = pole;
    // Scaling the noise by sqrt(1 - pole²) against the 48 kHz pole keeps each walk's spread the
    // same at any rate.
    noiseScale = static_cast<float> (0.013 * std::sqrt ((1.0 - p * p) / (1.0 - 0.99989 * 0.99989)));
}

void DriftMotion::advance() noexcept
{
    constexpr float unit = 1.0f / 4194304.0f; // 2^-22: 23 bits onto [0, 2)
    std::uint32_t s = state;
    const float u1 = static_cast<float> ((s * 1664525u + 1013904223u) >> 9) * unit - 1.0f;
    s = s * 389569705u + 1196435762u; // two steps of the same generator at once
    const float u2 = static_cast<float> (s >> 9) * unit - 1.0f;
    state = s;
    walk1 = std::clamp (pole * walk1 + noiseScale * u1, -1.0f, 1.0f);
    walk2 = std::clamp (pole * walk2 + noiseScale * u2, -1.0f, 1.0f);
}

void SloshMotion::reset (double perTick) noexcept
{
    *this = {};
    peakRelease = static_cast<float> (std::pow (0.983, perTick));
}

void SloshMotion::advance (float inputPeak, float rate, float modulation, double sampleRate) noexcept
{
    // The peak jumps up at once and decays by peakRelease each tick.
    peak = std::max (inputPeak, peak * peakRelease);
    const float w = twoPi * rate * (1.0f + modulation);
    const auto dt = static_cast<float> (64.0 / sampleRate);
    const float push = std::min (1.0f, peak) * w;

    vx += ((4.0f * push - w * x) * w - 0.1f * w * vx) * dt;
    x = std::clamp (x + vx * dt, -1.5f, 1.5f);
    const float w2 = 0.37f * w;
    vy += (w2 * (1.11f * push - w2 * y) - 0.0592f * w * vy) * dt;
    y = std::clamp (y + vy * dt, -1.0f, 1.0f);

    if (! (std::isfinite (x) && std::isfinite (vx) && std::isfinite (y) && std::isfinite (vy)))
    {
        // A non-finite state restarts at rest, with the same position of 0.5 and depth of 0.75
        // that x = y = 0 would map to.
        peak = x = vx = y = vy = 0.0f;
        position = 0.5f;
        depth = 0.75f;
        return;
    }
    // x can reach ±1.5, so position saturates at 0 or 1 beyond ±1.
    position = std::clamp (0.5f * x + 0.5f, 0.0f, 1.0f);
    depth = std::clamp (0.25f * y + 0.75f, 0.5f, 1.0f);
}

} // namespace quelvane
