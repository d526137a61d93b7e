/*
 * Runs the wet path sample by sample around the plates: frontEnd drives, low-cuts and tilts the
 * mono input into a power-of-two ring and reads it back at a gliding fractional pre-delay.
 * processWetPair narrows the side signal and limits, and mix blends the result with the dry input.
 * tick() moves the smoothed parameters once per control tick and remembers the old pre-delay, so a
 * tick's samples glide from the last tick's delay to this one's. atRest and passSilence let a
 * caller skip the per-sample work while silence in would give silence out.
 */
#include "wet_chain.h"

#include "exact_float.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quelvane
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    constexpr float limiterThreshold = 1.8f;
    constexpr float kneeWidth = 0.18f;

    // exp(-numerator / rate); at 44100 Hz a numerator of 3200 gives exp(-0.0726), about 0.930, and
    // the same numerator gives a value nearer 1 at a higher rate.
    float tickCoefficient (double numerator, double sampleRate) noexcept
    {
        return static_cast<float> (std::exp (-numerator / sampleRate));
    }

    // Magnitudes up to 1.8 pass unchanged; above that, tanh squashes the excess so the output
    // stays below 1.98. For example y = 2.0 gives 1.8 + 0.18 × tanh(1.11), about 1.945.
    float softKnee (float y) noexcept
    {
        const float m = std::fabs (y);
        if (m <= limiterThreshold)
            return y;
        return std::copysign (limiterThreshold + kneeWidth * std::tanh ((m - limiterThreshold) / kneeWidth), y);
    }
} // namespace

float WetChain::Biquad::process (float x) noexcept
{
    // Transposed direct form II: the output comes from the stored state, then both states are
    // updated from the new input and output.
    const float y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    // Tiny states are dropped so a silent filter really goes silent, broken ones start over; both at
    // once, as dropping one alone kicks the other into a cycle that never dies away.
    const float m = std::fabs (s1) + std::fabs (s2);
    // Written as a negated test so a NaN sum, for which every comparison is false, also resets.
    if (! (m >= 1.0e-20f && m <= FLT_MAX))
        s1 = s2 = 0.0f;
    return y;
}

void WetChain::prepare (double sampleRate, const EngineSettings& settings)
{
    // A zero, negative or non-finite rate falls back to 44100 so every coefficient and the line
    // size stay finite.
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;

    mixValue.coefficient = tickCoefficient (6400.0, rate);
    drive.coefficient = tickCoefficient (3200.0, rate);
    tilt.coefficient = tickCoefficient (3200.0, rate);
    predelay.coefficient = tickCoefficient (800.0, rate);
    lowCutHz.coefficient = tickCoefficient (2133.33, rate);
    tiltCoefficient = static_cast<float> (std::exp (-twoPi * 800.0 / rate));

    // Room for the longest delay plus the interpolator's neighbours.
    std::size_t size = 8;
    // At 44100 Hz the bound is 11041, so size doubles from 8 to 16384 and the mask is 16383.
    while (static_cast<double> (size) < 0.25 * rate + 16.0)
        size *= 2;
    line.assign (size, 0.0f);
    lineMask = static_cast<std::uint32_t> (size - 1);
    writeIndex = 0;
    // A freshly assigned line is all zero, so the count starts full and atRest can hold at once.
    zeroRun = static_cast<std::uint32_t> (size);

    lowCutState1 = lowCutState2 = tiltState = 0.0f;

    // Second-order high-pass at 140 Hz with Q of 1/√2 (alpha = sin w / 2Q), divided through by 1 +
    // alpha. Both sections get the same coefficients and run in series.
    const double w = twoPi * 140.0 / rate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * (1.0 / std::sqrt (2.0)));
    const double norm = 1.0 + alpha;
    for (auto& section : sideHighPass)
    {
        section.b0 = static_cast<float> ((1.0 + cosW) / 2.0 / norm);
        section.b1 = static_cast<float> (-(1.0 + cosW) / norm);
        section.b2 = section.b0;
        section.a1 = static_cast<float> (-2.0 * cosW / norm);
        section.a2 = static_cast<float> ((1.0 - alpha) / norm);
        section.s1 = section.s2 = 0.0f;
    }

    limEnvelope = 0.0f;
    limGain = 1.0;
    // Per-sample coefficients: the envelope falls by a factor e in about 0.3 s, and the gain moves
    // with time constants of 30 ms and 150 ms.
    envelopeRelease = static_cast<float> (std::exp (-3.3333 / rate));
    gainAttack = static_cast<float> (std::exp (-1.0 / (static_cast<double> (0.03f) * rate)));
    gainRelease = static_cast<float> (std::exp (-1.0 / (static_cast<double> (0.15f) * rate)));

    // Snapping after setting targets makes a prepared chain start at the settings instead of
    // gliding to them.
    setTargets (settings);
    snap();
}

void WetChain::setTargets (const EngineSettings& settings) noexcept
{
    mixValue.target = std::isfinite (settings.mix) ? settings.mix : 0.0f;
    drive.target = std::isfinite (settings.inGain) ? settings.inGain : 1.0f;
    tilt.target = std::isfinite (settings.tilt) ? std::clamp (settings.tilt, -1.0f, 1.0f) : 0.0f;

    // Converted to samples and clamped to 1 up to a quarter second, e.g. 20 ms at 48000 Hz gives
    // 960. The floor meets readLagrange's delay of at least 1, and the ceiling stays inside the
    // line, which is longer than 0.25 × rate + 16.
    const double delaySamples = static_cast<double> (settings.predelayMs) * 0.001 * rate;
    predelay.target = std::isfinite (delaySamples)
                          ? static_cast<float> (std::clamp (delaySamples, 1.0, 0.25 * rate))
                          : 1.0f;

    lowCutHz.target = std::isfinite (settings.wetLoCutHz) ? std::clamp (settings.wetLoCutHz, 20.0f, 250.0f) : 35.0f;
}

void WetChain::snap() noexcept
{
    for (auto* s : { &mixValue, &drive, &tilt, &predelay, &lowCutHz })
        s->current = s->target;
    // Equal to the current value, so the first tick's samples see no delay glide.
    previousPredelay = predelay.current;
    updateDerived();
}

void WetChain::tick() noexcept
{
    // Taken before advancing so frontEnd can interpolate from the old delay to the new one.
    previousPredelay = predelay.current;
    mixValue.advance();
    drive.advance();
    tilt.advance();
    predelay.advance();
    lowCutHz.advance();
    updateDerived();
}

void WetChain::updateDerived() noexcept
{
    dry = 1.0f - mixValue.current;
    wet = mixValue.current;
    lowCutCoefficient = static_cast<float> (std::exp (-twoPi * static_cast<double> (lowCutHz.current) / rate));
}

float WetChain::monoInput (float inLeft, float inRight) noexcept
{
    const float x = (inLeft + inRight) * 0.5f;
    return std::isfinite (x) ? x : 0.0f;
}

float WetChain::frontEnd (float mono, int positionInTick) noexcept
{
    const float x = mono * drive.current;

    // Two one-pole high-passes sharing one coefficient: 12 dB per octave below the cut-off.
    const float c = lowCutCoefficient;
    const float u = (lowCutState1 - x) * c;
    lowCutState1 = x + u;
    const float v = (lowCutState2 + u) * c;
    lowCutState2 = v - u;

    // tiltState is the one-pole low-pass of the low-cut output -v at 800 Hz.
    tiltState = (tiltState + v) * tiltCoefficient - v;
    // With the low-cut output h = L + H (L its low-pass, H the rest), this works out to t = (1 −
    // tilt)·L + (1 + tilt)·H. Tilt 0 passes h, tilt 1 keeps only the highs doubled, and tilt −1
    // keeps only the lows doubled.
    float t = -tilt.current * (2.0f * tiltState + v) - v;
    if (! std::isfinite (t))
    {
        // All three states are cleared together so one non-finite value cannot stay in the
        // recursion.
        lowCutState1 = lowCutState2 = tiltState = 0.0f;
        t = 0.0f;
    }

    line[writeIndex] = t;
    writeIndex = (writeIndex + 1) & lineMask;
    // Capped at the line's size, where a full count means every entry is zero.
    zeroRun = isExactlyZero (t) ? std::min (zeroRun + 1, lineMask + 1) : 0;

    // Linear within the tick, so the delay arrives at this tick's value on its last sample.
    const float d = previousPredelay
                    + (predelay.current - previousPredelay) * static_cast<float> (positionInTick) / static_cast<float> (tickSamples);
    return readLagrange (line.data(), lineMask, writeIndex, d);
}

float WetChain::readLagrange (const float* ring, std::uint32_t mask, std::uint32_t writeIndex, float delay) noexcept
{
    const float whole = std::floor (delay);
    const float f = delay - whole;
    // Unsigned wrap plus the mask handles indices below zero. With a delay of at least 1, the
    // newest tap i + 1 never passes the newest written sample. At f = 0 the y0 weight is 1 and the
    // others are 0, e.g. delay 2.5 blends the samples 2 and 3 back.
    const std::uint32_t i = writeIndex - 1u - static_cast<std::uint32_t> (whole);

    const float yNewer = ring[(i + 1u) & mask];
    const float y0 = ring[i & mask];
    const float y1 = ring[(i - 1u) & mask];
    const float y2 = ring[(i - 2u) & mask];

    const float fp1 = f + 1.0f, fm1 = f - 1.0f, fm2 = f - 2.0f;
    return yNewer * (-f * fm1 * fm2 / 6.0f)
           + y0 * (fp1 * fm1 * fm2 / 2.0f)
           + y1 * (-fp1 * f * fm2 / 2.0f)
           + y2 * (fp1 * f * fm1 / 6.0f);
}

bool WetChain::atRest() const noexcept
{
    // The limiter's envelope takes seconds to die away, but below the threshold it never reaches the
    // output: the next peak above the threshold replaces it. Exactly zero and exactly unity: resting
    // skips the filters, so only states that would pass silence unchanged may rest.
    return zeroRun > lineMask && isExactlyZero (lowCutState1) && isExactlyZero (lowCutState2) && isExactlyZero (tiltState)
           && isExactlyZero (sideHighPass[0].s1) && isExactlyZero (sideHighPass[0].s2) && isExactlyZero (sideHighPass[1].s1)
           && isExactlyZero (sideHighPass[1].s2) && limEnvelope <= limiterThreshold && exactlySame (limGain, 1.0);
}

void WetChain::passSilence (int n) noexcept
{
    // Every entry is zero, so moving on writes nothing new.
    writeIndex = (writeIndex + static_cast<std::uint32_t> (n)) & lineMask;
    // atRest already held the envelope at or below the threshold, where it sets no gain, so
    // clearing it changes no output.
    limEnvelope = 0.0f;
}

void WetChain::processWetPair (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Bass stays centred: only the side signal above 140 Hz survives.
        const float mid = (left[i] + right[i]) * 0.5f;
        // Two second-order sections in series give 24 dB per octave on the side signal.
        const float side = sideHighPass[1].process (sideHighPass[0].process ((left[i] - right[i]) * 0.5f));
        float l = mid + side;
        float r = mid - side;

        if (! std::isfinite (l))
            l = 0.0f;
        if (! std::isfinite (r))
            r = 0.0f;

        // One envelope follows the louder channel, so both channels get the same gain and the
        // stereo image does not shift.
        const float peak = std::max (std::fabs (l), std::fabs (r));
        // Peaks are taken at once, and the release decays between them.
        limEnvelope = peak > limEnvelope ? peak : limEnvelope * envelopeRelease;
        if (! std::isfinite (limEnvelope) || limEnvelope < 1.0e-20f)
            limEnvelope = 0.0f;

        // For example an envelope of 3.6 gives a target of 0.5; a falling gain uses the attack
        // coefficient and a rising one the release.
        const double target = limEnvelope > limiterThreshold ? static_cast<double> (limiterThreshold / limEnvelope) : 1.0;
        const double a = limGain > target ? gainAttack : gainRelease;
        limGain = (limGain - target) * a + target;
        if (exactlySame (target, 1.0) && limGain > 0.999999) // unity is set above, never computed
            limGain = 1.0;

        const float gain = static_cast<float> (limGain);
        // The knee catches peaks that get past the gain while it is still gliding down.
        left[i] = softKnee (l * gain);
        right[i] = softKnee (r * gain);
    }
}

void WetChain::mix (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                    const float* wetLeft, const float* wetRight, int n) const noexcept
{
    const bool monoOut = outRight == outLeft;
    const float d = dry;
    const float w = wet;

    for (int i = 0; i < n; ++i)
    {
        // Non-finite input samples are replaced by zero before they are scaled into the dry path.
        const float l = std::isfinite (inLeft[i]) ? inLeft[i] : 0.0f;
        const float r = std::isfinite (inRight[i]) ? inRight[i] : 0.0f;

        if (monoOut)
            outLeft[i] = isExactlyZero (w) ? d * l : d * l + w * ((wetLeft[i] + wetRight[i]) * 0.5f);
        else if (isExactlyZero (w)) // a fully dry mix leaves the wet buffers unread
        {
            outLeft[i] = d * l;
            outRight[i] = d * r;
        }
        else
        {
            outLeft[i] = d * l + w * wetLeft[i];
            outRight[i] = d * r + w * wetRight[i];
        }
    }
}

} // namespace quelvane
