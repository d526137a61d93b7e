#pragma once

#include <algorithm>
#include <cmath>

// The output analyzer's maths, free of the framework so it can be checked by number: the window,
// which transform bins each band reads, the level scale, the bands' ballistics and the choice of ink.
namespace quelvane::spectrum
{

inline constexpr int fftOrder = 11;
inline constexpr int fftSize = 1 << fftOrder;
inline constexpr int lastBin = fftSize / 2;
inline constexpr int bandCount = 96;
// The magnitude of a full-scale sine under the normalised window.
inline constexpr float fullScale = 1024.0f;

inline constexpr float bandEase = 0.35f;
inline constexpr float bandSink = 0.9f;
inline constexpr float peakDrop = 0.012f;

// Where 100 Hz, 1 kHz and 10 kHz sit on a 20 Hz to 20 kHz log axis: log10 (f / 20) / 3.
inline constexpr float gridFractions[] { 0.23299f, 0.56632334f, 0.89965665f };

// Hann, scaled to sum to fftSize so that a full-scale sine reads fullScale in its bin.
inline void fillWindow (float* table) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    double sum = 0.0;
    double raw[fftSize];
    for (int i = 0; i < fftSize; ++i)
    {
        raw[i] = 0.5 - 0.5 * std::cos (twoPi * i / (fftSize - 1));
        sum += raw[i];
    }
    const double scale = fftSize / sum;
    for (int i = 0; i < fftSize; ++i)
        table[i] = static_cast<float> (raw[i] * scale);
}

// Inclusive; 1 <= lo <= hi <= lastBin, so the DC bin and the mirrored half are never read.
struct BinRange
{
    int lo = 1, hi = 1;
};

// Band i spans 20 * r^(i/95) to 20 * r^((i+1)/95) Hz, r reaching Nyquist or 20 kHz, whichever is lower.
inline BinRange bandBins (int band, double sampleRate) noexcept
{
    const double fs = std::max (sampleRate, 8000.0);
    const double binWidth = fs / fftSize;
    const double r = std::min (fs / 2.0, 20000.0) / 20.0;
    const double last = bandCount - 1;
    const double fLo = 20.0 * std::pow (r, band / last);
    const double fHi = 20.0 * std::pow (r, (band + 1) / last);

    int loUnlimited = static_cast<int> (fLo / binWidth);
    if (loUnlimited < 2)
        loUnlimited = 1;
    const int lo = std::min (loUnlimited, lastBin);
    int hi = static_cast<int> (fHi / binWidth);
    if (hi < lo)
        hi = loUnlimited;
    hi = std::min (hi, lastBin);
    return { lo, std::max (lo, hi) };
}

// A band magnitude as a height from -90 dB (0) to 0 dB (1).
inline float levelOf (float magnitude) noexcept
{
    const float x = magnitude / fullScale;
    if (! (x > 0.0f))
        return 0.0f;
    const float dB = std::max (20.0f * std::log10 (x), -90.0f) + 90.0f;
    return std::clamp (dB / 90.0f, 0.0f, 1.0f);
}

// A new frame rises at once and eases down.
inline float followFrame (float shown, float level) noexcept
{
    return shown < level ? level : shown + (level - shown) * bandEase;
}

// The first candidate whose contrast reaches the threshold; failing that the highest, earlier on a tie.
inline int pickInk (const double* ratios, int count, double threshold) noexcept
{
    int best = 0;
    for (int i = 0; i < count; ++i)
    {
        if (ratios[i] >= threshold)
            return i;
        if (ratios[i] > ratios[best])
            best = i;
    }
    return best;
}

// The curve's height inside an analyzer this tall: a margin of 6 and a caption of up to 12 units.
inline float curveHeightOf (float analyzerHeight) noexcept
{
    const float plot = std::max (analyzerHeight - 12.0f, 0.0f);
    return plot - std::min (12.0f, plot);
}

// A band's height to a quarter of a layout unit (a pixel at zoom 4): a tick that leaves every band
// and peak where it was repaints nothing, so a silent analyzer costs no drawing.
inline int quarterUnits (float level, float curveHeight) noexcept
{
    return static_cast<int> (std::lround (level * curveHeight * 4.0f));
}

} // namespace quelvane::spectrum
