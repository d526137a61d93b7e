#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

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
        // Only true silence lets the meter drop to zero; the faintest reading keeps it showing.
        const std::equal_to<float> same;
        if (same (r, 0.0f) && displayRms < silenceFloor)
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
            if (same (p, 0.0f) && heldPeak < silenceFloor)
                heldPeak = 0.0f;
        }
    }
};

// What a meter shows, to a quarter of a layout unit (a pixel at zoom 4): a tick that leaves it as it
// was repaints nothing, so a silent meter costs no drawing.
struct Appearance
{
    int bar = 0; // RMS bar length
    int peak = -1; // peak tick position; -1 without a tick
    bool hot = false;

    bool operator== (const Appearance& o) const noexcept { return bar == o.bar && peak == o.peak && hot == o.hot; }
    bool operator!= (const Appearance& o) const noexcept { return ! (*this == o); }
};

// The label's width beside the track, in layout units, for a meter this wide.
inline float trackWidthOf (float meterWidth) noexcept
{
    return std::max (meterWidth - std::min (meterWidth, 23.0f), 0.0f);
}

inline Appearance appearanceOf (const Ballistics& b, float trackWidth) noexcept
{
    const auto quarters = [] (float units) { return static_cast<int> (std::lround (units * 4.0f)); };
    Appearance a;
    if (const float level = levelOf (b.displayRms); level > 0.0f)
        a.bar = quarters (level * std::max (trackWidth - 2.0f, 0.0f));
    if (const float level = levelOf (b.heldPeak); level > 0.0f)
    {
        a.peak = quarters (level * trackWidth);
        a.hot = peakIsHot (b.heldPeak);
    }
    return a;
}

} // namespace quelvane::meter
