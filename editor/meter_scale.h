#pragma once

#include <algorithm>
#include <cmath>

// The level meters' scale and ballistics, free of the framework so they can be checked by number.
namespace quelvane::meter
{

// Per 1/30 s tick: time constants of 50 ms rising and 300 ms falling, and the peak's fall after its hold.
inline constexpr float rmsRise = 0.5134171f;
inline constexpr float rmsFall = 0.8948393f;
inline constexpr float peakFall = 0.9286029f;
// Thirty ticks make a whole hold of 1.0.
inline constexpr float holdStep = 0.0333333f;
// Below this a decay toward silence is snapped to exactly zero.
inline constexpr float silenceFloor = 1.0e-5f;

// Published readings that are not a positive finite number count as silence.
inline float sanitised (float amplitude) noexcept
{
    return amplitude > 0.0f && std::isfinite (amplitude) ? amplitude : 0.0f;
}

// 0 to 1 with anything else, NaN included, pushed to the nearer end (NaN to 0).
inline float unitRange (float value) noexcept
{
    return value > 0.0f ? std::min (value, 1.0f) : 0.0f;
}

inline float decibels (float amplitude) noexcept
{
    return 20.0f * std::log10 (amplitude);
}

// Position of a linear amplitude on the -60 to 0 dBFS track, 0 to 1.
inline float levelOf (float amplitude) noexcept
{
    if (! (amplitude > 0.0f))
        return 0.0f;
    return std::clamp ((std::max (decibels (amplitude), -100.0f) + 60.0f) / 60.0f, 0.0f, 1.0f);
}

// A peak this close to full scale draws its tick in the alert colour.
inline bool peakIsHot (float heldPeak) noexcept
{
    return heldPeak > 0.0f && decibels (heldPeak) > -0.5f;
}

struct Ballistics
{
    float displayRms = 0.0f;
    float heldPeak = 0.0f;
    float holdTime = 0.0f; // 1.0 is a whole hold

    void step (float rms, float peak) noexcept
    {
        const float r = sanitised (rms);
        const float p = sanitised (peak);

        const float k = r > displayRms ? rmsRise : rmsFall;
        displayRms = r + (displayRms - r) * k;
        if (r == 0.0f && displayRms < silenceFloor)
            displayRms = 0.0f;

        if (p >= heldPeak)
        {
            heldPeak = p;
            holdTime = 1.0f;
        }
        else if (holdTime > 0.0f)
        {
            holdTime = std::max (holdTime - holdStep, 0.0f);
        }
        else
        {
            heldPeak = p + (heldPeak - p) * peakFall;
            if (p == 0.0f && heldPeak < silenceFloor)
                heldPeak = 0.0f;
        }
    }
};

} // namespace quelvane::meter
