/*
 * Exercises WetChain, the stage around the plate that shapes the signal going in and coming out.
 * The front end applies input gain, tilt and low cut, then a predelay read through Lagrange
 * interpolation; it is stepped one sample at a time, with a control tick at the start of every
 * tickSamples block. processWetPair applies a high-pass to the side signal of the wet pair and
 * then a limiter, and mix blends dry and wet. Most gains are measured as RMS ratios over one
 * second, after the filters have settled. A final test runs PlateEngine at mix 0 and checks that
 * the input passes bit-exactly, with non-finite samples silenced.
 */
#include "denormal_guard.h"
#include "engine_test_support.h"
#include "exact_float.h"
#include "plate_engine.h"
#include "wet_chain.h"
#include "realtime_check.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr double rate48k = 48000.0;
constexpr double twoPi = 6.283185307179586;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Sample i is amplitude·sin(2π·hz·i/rate), starting at phase zero. It is computed in double and
// rounded to float once per sample.
std::vector<float> sine (double hz, int n, float amplitude = 1.0f, double sampleRate = rate48k)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (twoPi * hz * i / sampleRate));
    return x;
}

// Drives the front end the way the engine does: a control tick before every 64th sample.
struct FrontEndRun
{
    WetChain chain;
    long sample = 0;

    float step (float mono)
    {
        if (sample % WetChain::tickSamples == 0)
            chain.tick();
        // Position runs from 1 to tickSamples within each block. With 64, sample 0 ticks and gets
        // position 1, sample 63 gets position 64, and sample 64 ticks again and gets 1.
        const int position = static_cast<int> (sample % WetChain::tickSamples) + 1;
        ++sample;
        return chain.frontEnd (mono, position);
    }
};

// Steady-state gain of the front end for a sine, measured over whole periods after settling.
double frontEndGain (const EngineSettings& settings, double hz)
{
    FrontEndRun run;
    run.chain.prepare (rate48k, settings);
    // Settle for 0.5 s, then measure for 1 s. Every test frequency is a whole number of Hz, so
    // 48000 samples hold whole periods and partial cycles do not bias the RMS.
    const int settle = 24000, measure = 48000;
    const auto in = sine (hz, settle + measure);
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = run.step (in[i]);
    return rms (out.data() + settle, measure) / rms (in.data() + settle, measure);
}
} // namespace

// A cubic Lagrange read reproduces a cubic exactly, so any error beyond float rounding means a
// wrong tap or a bad wrap. Only t = 20..70 is filled, and the largest delay, 29.99, reads near t =
// 40, well inside that range.
TEST (WetChainLagrange, ExactOnACubicAtFractionalDelays)
{
    // t is the sample's time; the ring wraps, and the newest sample is t = 70.
    const auto cubic = [] (double t) { return 0.001 * t * t * t - 0.02 * t * t + 0.3 * t - 1.0; };
    float ring[64] = {};
    for (int t = 20; t <= 70; ++t)
        ring[t & 63] = static_cast<float> (cubic (t));
    // The slot after the newest sample is 71 & 63 = 7, so a delay of 1.0 must land exactly on
    // ring[6] = cubic(70).
    const std::uint32_t writeIndex = 71 & 63;

    for (const float delay : { 1.0f, 1.25f, 2.5f, 3.75f, 7.1f, 12.5f, 29.99f })
    {
        const double expected = cubic (70.0 - delay);
        // The tolerance is relative because the ring holds floats, e.g. delay 1.25 must give
        // cubic(68.75).
        EXPECT_NEAR (WetChain::readLagrange (ring, 63, writeIndex, delay), expected, 1e-4 * std::abs (expected))
            << "delay " << delay;
    }
}

TEST (WetChainPredelay, ImpulseArrivesAfterTheRequestedWholeDelay)
{
    struct Case
    {
        float ms;
        double rate;
        int delay;
        int lineSize;
    };
    // Whole delays are ms·rate/1000, e.g. 250 ms at 44.1 kHz is 11025. Zero, negative and NaN
    // times give 1 sample, and 1000 ms at 48 kHz gives 12000, the same as 250 ms. The line is a
    // power of two: 24000 at 96 kHz needs 32768.
    const Case cases[] = {
        { 0.0f, 48000.0, 1, 16384 },
        { 250.0f, 48000.0, 12000, 16384 },
        { 250.0f, 44100.0, 11025, 16384 },
        { 250.0f, 96000.0, 24000, 32768 },
        { 0.5f, 48000.0, 24, 16384 },
        { -3.0f, 48000.0, 1, 16384 },
        { 1000.0f, 48000.0, 12000, 16384 },
        { notANumber, 48000.0, 1, 16384 },
    };
    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.predelayMs = c.ms;
        FrontEndRun run;
        run.chain.prepare (c.rate, settings);
        EXPECT_EQ (run.chain.predelayLineSize(), c.lineSize) << c.ms << " ms at " << c.rate;
        // Right after prepare, the delay already equals its target, with no glide pending.
        EXPECT_EQ (run.chain.predelaySamples(), static_cast<float> (c.delay)) << c.ms << " ms at " << c.rate;

        int firstNonZero = -1;
        float arrived = 0.0f;
        // The loop stops at the first non-zero output. The impulse enters at i = 0 and must appear
        // exactly at index delay, so even 0 ms arrives one sample late.
        for (int i = 0; i <= c.delay + 2 && firstNonZero < 0; ++i)
        {
            const float y = run.step (i == 0 ? 1.0f : 0.0f);
            if (! isExactlyZero (y))
            {
                firstNonZero = i;
                arrived = y;
            }
        }
        EXPECT_EQ (firstNonZero, c.delay) << c.ms << " ms at " << c.rate;
        // A whole-sample delay reads a single tap, so the impulse is not split across two
        // neighbouring outputs.
        EXPECT_GT (arrived, 0.9f) << "the low-cut impulse's first sample, whole";
    }
}

TEST (WetChainPredelay, GlideFrom0To100MsHasNoClicks)
{
    FrontEndRun run;
    run.chain.prepare (rate48k, {});
    const auto in = sine (300.0, 96000);

    float previous = 0.0f;
    float steadyJump = 0.0f, glideJump = 0.0f;
    // The default predelay is 1 sample. The maximum step is measured only after 4800 samples, once
    // the onset is past.
    for (int i = 0; i < 9600; ++i)
    {
        const float y = run.step (in[static_cast<size_t> (i)]);
        if (i > 4800)
            steadyJump = std::max (steadyJump, std::abs (y - previous));
        previous = y;
    }

    EngineSettings settings;
    settings.predelayMs = 100.0f;
    run.chain.setTargets (settings);
    for (int i = 9600; i < 96000; ++i)
    {
        const float y = run.step (in[static_cast<size_t> (i)]);
        glideJump = std::max (glideJump, std::abs (y - previous));
        previous = y;
        // Sample 9600 is 150 × 64, so its tick is the first after setTargets. After 60 ticks, the
        // delay is expected at 4800 − 4799·e⁻¹ ≈ 3034.5.
        if (i == 9600 + 60 * 64 - 1) // 60 ticks = 80 ms, one time constant
            EXPECT_NEAR (run.chain.predelaySamples(), 4800.0 - 4799.0 * std::exp (-1.0), 1.0);
    }

    // A unit 300 Hz sine at 48 kHz moves at most 2π·300/48000 ≈ 0.039 per sample.
    ASSERT_GT (steadyJump, 0.03f);
    EXPECT_LT (glideJump, 1.2f * steadyJump) << "a step between samples larger than the sine's own";
    // By the end of the run, about 22 time constants have passed since setTargets.
    EXPECT_NEAR (run.chain.predelaySamples(), 4800.0f, 0.05f) << "a float glide settles within a few ulps";
}

TEST (WetChainFrontEnd, TiltAndLowCutOnSines)
{
    struct Case
    {
        float tilt;
        float lowCut;
        double hz;
        double minGain;
        double maxGain;
    };
    // Tilt 3 is expected to act like +1, and a NaN cut-off like 35 Hz. A true 5 Hz cut at 12 dB
    // per octave would pass 20 Hz almost whole, so a gain of 0.5 there means the cut-off is
    // raised.
    const Case cases[] = {
        // Flat tilt with the lowest cut passes both ends.
        { 0.0f, 20.0f, 100.0, 0.93, 0.99 },
        { 0.0f, 20.0f, 8000.0, 0.99, 1.01 },
        // +1: lows only through the one-pole slope, highs doubled; -1 the reverse.
        { 1.0f, 20.0f, 100.0, 0.2, 0.3 },
        { 1.0f, 20.0f, 8000.0, 1.85, 2.0 },
        { -1.0f, 20.0f, 100.0, 1.8, 2.0 },
        { -1.0f, 20.0f, 8000.0, 0.15, 0.25 },
        { 3.0f, 20.0f, 8000.0, 1.85, 2.0 },
        // Low cut: 12 dB per octave below the cut-off.
        { 0.0f, 35.0f, 20.0, 0.2, 0.3 },
        { 0.0f, 35.0f, 1000.0, 0.99, 1.01 },
        { 0.0f, 250.0f, 20.0, 0.0, 0.01 },
        { 0.0f, 250.0f, 1000.0, 0.88, 0.95 },
        { 0.0f, 5.0f, 20.0, 0.45, 0.55 },
        { 0.0f, 1000.0f, 20.0, 0.0, 0.01 },
        { 0.0f, notANumber, 20.0, 0.2, 0.3 },
    };
    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.tilt = c.tilt;
        settings.wetLoCutHz = c.lowCut;
        const double gain = frontEndGain (settings, c.hz);
        EXPECT_GE (gain, c.minGain) << "tilt " << c.tilt << ", low cut " << c.lowCut << ", " << c.hz << " Hz";
        EXPECT_LE (gain, c.maxGain) << "tilt " << c.tilt << ", low cut " << c.lowCut << ", " << c.hz << " Hz";
    }
}

// A NaN input gain must fall back to unity. Gain 2 must exactly double the RMS, with no saturation
// at a peak of 2.
TEST (WetChainFrontEnd, DriveIsALinearGain)
{
    EngineSettings settings;
    settings.inGain = 2.0f;
    const double doubled = frontEndGain (settings, 1000.0);
    settings.inGain = notANumber;
    const double fallback = frontEndGain (settings, 1000.0);
    EXPECT_NEAR (doubled, 2.0 * fallback, 1e-4);
    EXPECT_NEAR (fallback, 1.0, 0.01);
}

// With left = −right the mid is zero, so the output is the side filter alone. 50 Hz is nearly
// removed, 140 Hz is kept at half amplitude, and 1000 Hz passes.
TEST (WetChainMonoBass, SideIsHighPassedAt140Hz)
{
    struct Case
    {
        double hz;
        double minGain;
        double maxGain;
    };
    const Case cases[] = {
        { 50.0, 0.0, 0.03 },
        { 140.0, 0.45, 0.55 },
        { 1000.0, 0.97, 1.01 },
    };
    for (const auto& c : cases)
    {
        WetChain chain;
        chain.prepare (rate48k, {});
        auto left = sine (c.hz, 96000, 0.5f);
        std::vector<float> right (left.size());
        std::transform (left.begin(), left.end(), right.begin(), [] (float v) { return -v; });
        chain.processWetPair (left.data(), right.data(), static_cast<int> (left.size()));

        // 0.5/√2 ≈ 0.354 is the RMS of a sine with amplitude 0.5.
        const double gain = rms (left.data() + 48000, 48000) / (0.5 / std::sqrt (2.0));
        EXPECT_GE (gain, c.minGain) << c.hz << " Hz";
        EXPECT_LE (gain, c.maxGain) << c.hz << " Hz";
        // Both channels must come out with the same level, so the side stays antisymmetric.
        EXPECT_NEAR (rms (right.data() + 48000, 48000) / (0.5 / std::sqrt (2.0)), gain, 1e-6);
    }
}

// Equal channels have no side signal, so every sample must pass bit-exactly. A NaN at index 100
// and an infinity at 200 zero both channels at that index, and filter state must not carry the
// broken value into later samples. The peak is 0.6 + 0.4 = 1.0, and the limiter gain must stay at
// exactly 1.
TEST (WetChainMonoBass, IdenticalChannelsPassUnchangedAndBrokenSamplesDoNotStick)
{
    WetChain chain;
    chain.prepare (rate48k, {});
    auto in = sine (50.0, 4800, 0.6f);
    const auto high = sine (3000.0, 4800, 0.4f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += high[i];

    auto left = in, right = in;
    left[100] = notANumber;
    right[200] = infinity;
    chain.processWetPair (left.data(), right.data(), static_cast<int> (in.size()));

    for (size_t i = 0; i < in.size(); ++i)
    {
        const float expected = i == 100 || i == 200 ? 0.0f : in[i];
        ASSERT_EQ (left[i], expected) << "sample " << i;
        ASSERT_EQ (right[i], expected) << "sample " << i;
    }
    EXPECT_EQ (chain.limiterGain(), 1.0f);
}

// A tail dying away in the side signal ends in exact silence, not in a
// lasting cycle of tiny values.
TEST (WetChainMonoBass, ADyingSideSignalEndsInExactSilence)
{
    const ScopedFlushDenormals flush; // as the processor does around every block
    WetChain chain;
    chain.prepare (rate48k, {});
    const int length = 72000, dying = 24000;
    auto left = sine (310.0, length, 0.3f);
    const auto high = sine (2900.0, length, 0.2f);
    std::vector<float> right (length);
    for (int i = 0; i < length; ++i)
    {
        // The envelope falls from 1 to 1e-7 over 0.5 s, then becomes exactly 0. Right = −0.5·left
        // makes both mid and side non-zero.
        const float envelope = i < dying ? std::pow (1.0e-7f, static_cast<float> (i) / dying) : 0.0f;
        left[i] = (left[i] + high[i]) * envelope;
        right[i] = -0.5f * left[i];
    }
    chain.processWetPair (left.data(), right.data(), length);
    // Starting 0.1 s after the input falls silent, every sample must be exactly zero.
    for (int i = dying + 4800; i < length; ++i)
    {
        ASSERT_EQ (left[i], 0.0f) << "sample " << i;
        ASSERT_EQ (right[i], 0.0f) << "sample " << i;
    }
}

TEST (WetChainLimiter, HeldAt3Point6HalvesTheGainUnderTheSoftKneeThenRecovers)
{
    WetChain chain;
    chain.prepare (rate48k, {});
    float maxOut = 0.0f;
    std::vector<float> firstOut;
    const auto hold = [&] (float level, int n) {
        for (int done = 0; done < n; done += WetChain::tickSamples)
        {
            const int count = std::min (n - done, WetChain::tickSamples);
            // Blocks hold at most tickSamples samples, and firstOut keeps only the very first
            // block.
            float l[WetChain::tickSamples], r[WetChain::tickSamples];
            std::fill (std::begin (l), std::end (l), level);
            std::fill (std::begin (r), std::end (r), level);
            chain.processWetPair (l, r, count);
            for (int i = 0; i < count; ++i)
                maxOut = std::max ({ maxOut, std::abs (l[i]), std::abs (r[i]) });
            if (firstOut.empty())
                firstOut.assign (std::begin (l), std::end (l));
        }
    };

    // Target 1.8 / 3.6, approached with a 30 ms time constant; the knee catches what gets through.
    hold (3.6f, 1440);
    // After one 1440-sample (30 ms) time constant, the gain is about 0.5 + 0.5·e⁻¹ ≈ 0.684.
    EXPECT_NEAR (chain.limiterGain(), 0.5 + 0.5 * std::exp (-1.0), 0.003);
    EXPECT_GT (firstOut[0], 1.95f) << "the knee, not the threshold, while the gain is still near 1";
    // This holds the level for the rest of one second, which is about 33 time constants in all.
    hold (3.6f, 48000 - 1440);
    EXPECT_NEAR (chain.limiterGain(), 0.5f, 1e-4);
    EXPECT_LE (maxOut, 1.98f);

    // Silence: the envelope falls below 1.8 after 0.3 s × ln 2; from there the gain returns with 150 ms.
    std::vector<float> gains;
    for (int i = 0; i < 144000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        chain.processWetPair (&l, &r, 1);
        gains.push_back (chain.limiterGain());
    }
    // 3.3333/48000 equals 1/14400, the per-sample rate of a 0.3 s decay. 3.6·e^(−t/0.3) reaches
    // 1.8 after 0.3·ln 2 s, which is ceil(9981.4) = 9982 samples.
    const auto below = static_cast<size_t> (std::ceil (std::log (2.0) / (3.3333 / rate48k)));
    ASSERT_LT (gains[below], 0.95f);
    // 7200 samples is 150 ms, so the remaining distance to 1 must shrink by e⁻¹.
    const double ratio = (1.0 - gains[below + 7200]) / (1.0 - gains[below]);
    EXPECT_NEAR (ratio, std::exp (-1.0), 0.01);
    EXPECT_EQ (gains.back(), 1.0f) << "snaps to exactly 1 once recovered";
}

TEST (WetChainMix, DryAndWetGainsForStereoAndMonoOutputs)
{
    EngineSettings settings;
    settings.mix = 0.25f;
    WetChain chain;
    chain.prepare (rate48k, settings);
    // Mix 0.25 gives a linear split: dry 0.75 and wet 0.25, exactly.
    ASSERT_EQ (chain.dryGain(), 0.75f);
    ASSERT_EQ (chain.wetGain(), 0.25f);

    const float inL[] = { 0.5f, notANumber, -1.0f, 0.2f };
    const float inR[] = { -0.5f, 0.3f, infinity, 0.1f };
    const float wetL[] = { 1.0f, 0.4f, 0.0f, -0.8f };
    const float wetR[] = { 0.0f, 0.8f, 1.0f, 0.4f };

    float outL[4], outR[4];
    // Non-finite dry samples count as 0. The wet samples are used as given.
    chain.mix (inL, inR, outL, outR, wetL, wetR, 4);
    const float cleanL[] = { 0.5f, 0.0f, -1.0f, 0.2f };
    const float cleanR[] = { -0.5f, 0.3f, 0.0f, 0.1f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (outL[i], 0.75f * cleanL[i] + 0.25f * wetL[i]) << i;
        EXPECT_FLOAT_EQ (outR[i], 0.75f * cleanR[i] + 0.25f * wetR[i]) << i;
    }

    // Mono output, in place: the left input and the wet average.
    float mono[] = { 0.5f, notANumber, -1.0f, 0.2f };
    // Here outL and outR point to the same buffer, and inL aliases it. The expected result is the
    // dry left plus the average of the two wet channels.
    chain.mix (mono, inR, mono, mono, wetL, wetR, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (mono[i], 0.75f * cleanL[i] + 0.25f * (wetL[i] + wetR[i]) / 2.0f) << i;
}

TEST (PlateEngineWetChain, MixZeroPassesTheInputExactlyAndSilencesNonFiniteSamples)
{
    ScopedFlushDenormals noDenormals; // as the processor runs it
    for (const bool monoOut : { false, true })
    {
        EngineSettings settings;
        settings.mix = 0.5f;
        auto enginePtr = std::make_unique<PlateEngine>(); // too large for the stack
        auto& engine = *enginePtr;
        engine.prepare (settings, rate48k);
        settings.mix = 0.0f;
        // The engine is prepared at mix 0.5, and mix 0 is only applied afterwards.
        engine.applySettings (settings);

        const int total = 96000, block = 100;
        auto inL = sine (440.0, total, 0.5f);
        auto inR = sine (660.0, total, 0.3f);
        const int broken[] = { 72000, 80001, 95999 };
        inL[broken[0]] = notANumber;
        inR[broken[1]] = infinity;
        inL[broken[2]] = -infinity;
        std::vector<float> outL (total), outR (total);
        // Blocks of 100 samples do not line up with tickSamples. Each process call must pass
        // realtimeSafe.
        for (int i = 0; i < total; i += block)
            ASSERT_TRUE (quelvane::testing::realtimeSafe ([&] {
                engine.process (inL.data() + i, inR.data() + i, outL.data() + i,
                                monoOut ? outL.data() + i : outR.data() + i, block, nullptr, nullptr);
            }));

        // After the glide has settled completely, from 1.5 s on.
        for (int i = 72000; i < total; ++i)
        {
            const bool brokenL = ! std::isfinite (inL[static_cast<size_t> (i)]);
            const bool brokenR = ! std::isfinite (inR[static_cast<size_t> (i)]);
            // Output must equal input bit for bit, with each non-finite input turned into 0.
            ASSERT_EQ (outL[static_cast<size_t> (i)], brokenL ? 0.0f : inL[static_cast<size_t> (i)]) << "sample " << i;
            if (! monoOut)
                ASSERT_EQ (outR[static_cast<size_t> (i)], brokenR ? 0.0f : inR[static_cast<size_t> (i)]) << "sample " << i;
        }
        // The limiter gain is expected to be exactly 1 after the run.
        EXPECT_EQ (engine.motionValues().limiterGain, 1.0f);
    }
}
