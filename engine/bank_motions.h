#pragma once

#include "mode_table.h"

#include <algorithm>
#include <cstdint>

namespace quelvane
{

// The motions' own state, advanced once per control tick while the motion's amount is non-zero
// somewhere (the bank decides); each mode hears it through the per-mode factors further down.

// Where the pickups stand on their circles; the bank glides their gains after it.
struct OrbitMotion
{
    float phase = 0.0f, cosPhase = 1.0f, sinPhase = 0.0f;

    void advance (float rate, double sampleRate) noexcept;
};

// The bank's own output level, relative to its steady state for unit white noise, bends it sharp.
// The bank adds its output to sumSquares and samples while active.
struct WhoopMotion
{
    bool active = false;
    double sumSquares = 0.0;
    std::int64_t samples = 0;
    float rawLevel = 0.0f, level = 0.0f; // level: shaped, 0 to 8 / 8.3
    float attack = 0.0f, release = 0.0f;

    // perTick: 48 kHz / the sample rate, as the tick constants are tuned at 48 kHz.
    void reset (double perTick) noexcept;
    // on: whoop is non-zero in some band. The level glides back to rest after it is turned off.
    // Here, as it runs on every tick.
    void advance (bool on, double sweptEnergy) noexcept
    {
        if (on || level > 0.0f)
            follow (sweptEnergy);
        sumSquares = 0.0;
        samples = 0;
        active = on;
    }

private:
    void follow (double sweptEnergy) noexcept;
};

// Two independent slow walks; each mode hears its own fixed mixture of them (driftFactor).
struct DriftMotion
{
    float walk1 = 0.0f, walk2 = 0.0f;
    std::uint32_t state = 0xC0FFEEu;
    float pole = 0.0f, noiseScale = 0.0f;

    void reset (double perTick) noexcept;
    void advance() noexcept;
};

// Two damped oscillators pushed by the level reaching the plate: the first carries the pool
// between its two positions, the second, slower one makes its depth breathe.
struct SloshMotion
{
    float peak = 0.0f, peakRelease = 0.0f;
    float x = 0.0f, vx = 0.0f, y = 0.0f, vy = 0.0f;
    float position = 0.5f, depth = 0.75f;

    void reset (double perTick) noexcept;
    // inputPeak: the largest input sample since the last tick; modulation speeds the rate up.
    void advance (float inputPeak, float rate, float modulation, double sampleRate) noexcept;
};

// Per mode, in the refresh's hot loop: inline, so the refresh still compiles as one loop.

// The sine arguments of a mode's gains at the two pickups while they circle their resting points,
// the right one always opposite the left.
struct OrbitArguments
{
    double leftX, leftY, rightX, rightY;
};

inline OrbitArguments orbitArguments (const BandPickups& p, float amount, const OrbitMotion& orbit, std::int16_t m,
                                      std::int16_t n) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const double o = amount;
    const double dx = 0.18 * o * orbit.cosPhase / std::max (static_cast<double> (p.shape), 0.1);
    const double dy = 0.18 * o * orbit.sinPhase;
    const auto c = [] (double v) { return std::clamp (v, 0.02, 0.98); };
    const double pm = pi * m, pn = pi * n;
    return { pm * c (p.pickLX + dx), pn * c (p.pickLY + dy), pm * c (p.pickRX - dx), pn * c (p.pickRY - dy) };
}

// pool: the mode's weighted water amount; waterA and waterB: how much the water lowers it with the
// pool at either of its two positions.
inline double sloshFactor (double pool, float waterA, float waterB, const SloshMotion& slosh) noexcept
{
    return 1.0 - 0.09 * pool * slosh.depth * (waterA + (waterB - waterA) * slosh.position);
}

// The mixture comes from a hash of the mode's indices and band, so it stays put across tables.
inline double driftFactor (float amount, const DriftMotion& drift, std::int16_t m, std::int16_t n, int band) noexcept
{
    std::uint32_t h = (static_cast<std::uint32_t> (m) * 0x9E3779B1u) ^ (static_cast<std::uint32_t> (n) * 0x85EBCA77u)
                      ^ (static_cast<std::uint32_t> (band) * 0xC2B2AE3Du);
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    h = h ^ (h >> 12);
    const double r1 = static_cast<double> (h & 0xFFFFu) * 65537.0 / 2147483648.0 - 1.0;
    const double r2 = static_cast<double> (h >> 16) * 65537.0 / 2147483648.0 - 1.0;
    return 1.0 + 0.006 * amount * (drift.walk1 * r1 + drift.walk2 * r2);
}

inline double whoopBend (const WhoopMotion& whoop, float amount) noexcept
{
    return static_cast<double> (whoop.level) * amount;
}

// The engine's pitch modulation (-1..1) and the whoop's bend raise every mode alike.
inline double pitchFactor (float pitchMod, double bend) noexcept
{
    return 1.0 + 0.05 * pitchMod + 0.08 * bend;
}

} // namespace quelvane
