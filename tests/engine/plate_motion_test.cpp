/*
 * Tests the motions at three levels: MotionSources, which turns sidechain, main-input and MIDI
 * controller values into modulation once per control tick; ModeBank, whose resonators are moved by
 * pitch bend, water slosh, orbiting pickups, whoop and drift; and the whole PlateEngine, where
 * each of these must change the sound only when switched on. Bank tests build small tables from
 * hand-made modes, run whole 64-sample ticks with a control step before each, and read pole
 * frequencies straight from the mode coefficients. Engine tests render fresh engines in 480-sample
 * host blocks and compare the outputs exactly or by relative energy.
 */
#include "denormal_guard.h"
#include "engine_test_support.h"
#include "exact_float.h"
#include "mode_bank.h"
#include "motion_sources.h"
#include "plate_engine.h"
#include "realtime_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr double rate = 48000.0;
// One control step per 64 samples; at 48 kHz that gives 750 ticks per second, which the tests use
// to turn seconds into tick counts.
constexpr int tick = 64;
constexpr double pi = 3.14159265358979323846;
constexpr double ticksPerSecond = rate / tick;

// Runs whole ticks of the bank (control step, then 64 samples); returns the left output.
std::vector<float> runBank (ModeBank& bank, const std::vector<float>& input)
{
    // Input samples past the last whole tick are never processed and stay 0 in the output; the
    // right channel is overwritten on every tick and discarded.
    const ScopedFlushDenormals flush;
    std::vector<float> out (input.size(), 0.0f), right (tick);
    for (size_t start = 0; start + tick <= input.size(); start += tick)
    {
        EXPECT_TRUE (quelvane::testing::realtimeSafe ([&] {
            bank.controlStep();
            bank.process (input.data() + start, out.data() + start, right.data(), tick);
        }));
    }
    return out;
}

// Runs zeros through the bank, so only the control steps and the ringing of the existing state
// move it.
void idleTicks (ModeBank& bank, int ticks)
{
    runBank (bank, std::vector<float> (static_cast<size_t> (ticks) * tick, 0.0f));
}

std::vector<float> impulse (float height, double seconds)
{
    // The length is rounded down to whole ticks, e.g. 0.5 s gives 375 ticks, or 24000 samples; 1 /
    // ticksPerSecond gives a single tick of 64 samples.
    std::vector<float> x (static_cast<size_t> (seconds * ticksPerSecond) * tick, 0.0f);
    x[0] = height;
    return x;
}

// The frequency a resonator y = a1 y1 + a2 y2 + x rings at.
double poleFrequency (const ModeBank::ModeState& m)
{
    // With poles r e^(±jθ), a1 = 2 r cos θ and a2 = −r², so θ = acos (a1 / (2 √(−a2))), converted
    // from radians per sample to Hz; this needs a2 below 0.
    return std::acos (m.a1 / (2.0 * std::sqrt (-static_cast<double> (m.a2)))) * rate / (2.0 * pi);
}

// --- whole engine ---

std::vector<float> noiseBurst (double burstSeconds, double totalSeconds, float amplitude, unsigned seed = 3)
{
    // A fixed seed, so two renders with the same arguments are fed the same samples, which the
    // exact comparisons rely on.
    std::minstd_rand rng (seed);
    std::uniform_real_distribution<float> noise (-amplitude, amplitude);
    std::vector<float> x (static_cast<size_t> (totalSeconds * rate), 0.0f);
    for (size_t i = 0; i < static_cast<size_t> (burstSeconds * rate); ++i)
        x[i] = noise (rng);
    return x;
}

// Both output channels of one render.
struct Render
{
    std::vector<float> left, right;
};

// Prepares a fresh engine with the settings, lets setup touch it, then runs the mono input
// through in host blocks of 480 samples with an optional mono sidechain.
Render render (const EngineSettings& settings, const std::vector<float>& input,
               const std::function<void (PlateEngine&)>& setup = {}, const std::vector<float>* sidechain = nullptr,
               PlateEngine* keep = nullptr)
{
    // With keep given, the caller's engine is used and can be inspected afterwards; otherwise a
    // fresh engine is owned here and destroyed on return.
    std::unique_ptr<PlateEngine> owned;
    PlateEngine* engine = keep;
    if (engine == nullptr)
    {
        owned = std::make_unique<PlateEngine>();
        engine = owned.get();
    }
    engine->prepare (settings, rate);
    // setup runs after prepare and before the first block, so controller values set there are in
    // place from the first sample.
    if (setup)
        setup (*engine);
    const ScopedFlushDenormals flush;
    Render r { std::vector<float> (input.size()), std::vector<float> (input.size()) };
    for (size_t start = 0; start < input.size(); start += 480)
    {
        const int n = static_cast<int> (std::min<size_t> (480, input.size() - start));
        engine->process (input.data() + start, input.data() + start, r.left.data() + start, r.right.data() + start, n,
                         sidechain != nullptr ? sidechain->data() + start : nullptr, nullptr);
    }
    return r;
}

// How far b is from a, relative to a's level, over both channels.
double relativeDifference (const Render& a, const Render& b)
{
    // The RMS of the difference over the RMS of a, e.g. a difference carrying 1 % of a's energy
    // gives 0.1; a is the reference.
    double d = 0.0, ref = 0.0;
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        const double dl = a.left[i] - b.left[i], dr = a.right[i] - b.right[i];
        d += dl * dl + dr * dr;
        ref += static_cast<double> (a.left[i]) * a.left[i] + static_cast<double> (a.right[i]) * a.right[i];
    }
    return std::sqrt (d / ref);
}

// Exact float equality, with no tolerance.
bool identical (const Render& a, const Render& b) { return a.left == b.left && a.right == b.right; }
} // namespace

// ---------------------------------------------------------------- control sources

TEST (MotionSources, SidechainFollowerTimesFollowScFollow)
{
    // For each follow amount, the attack is timed as the ticks taken to reach 1 − 1/e of the
    // settled level and compared with 42 ms × 9.571^follow (about 0.40 s at follow 1), then the
    // release to 1/e against 150 ms × 9^follow.
    for (const float follow : { 0.0f, 0.5f, 1.0f })
    {
        MotionSources sources;
        sources.prepare (rate);
        EngineSettings s;
        s.sidechainOn = true;
        s.scSlosh = 1.0f;
        s.scFollow = follow;
        sources.setSettings (s);

        // A 0.5 peak settles at 1 − e^(−2.75), about 0.936.
        const double level = 1.0 - std::exp (-5.5 * 0.5); // the soft saturation of a 0.5 peak
        int ticks = 0;
        // The 100000-tick cap only stops the loop from running forever should the envelope never
        // reach the target.
        while (sources.sidechainEnvelope() < (1.0 - std::exp (-1.0)) * level && ticks < 100000)
        {
            for (int i = 0; i < tick; ++i)
                sources.followSidechain (i == 10 ? 0.5f : -0.25f);
            sources.tick (true);
            ++ticks;
        }
        const double attack = 0.042 * std::pow (9.571, follow);
        EXPECT_NEAR (ticks / ticksPerSecond, attack, 1.0 / ticksPerSecond) << follow;
        // Twenty attack times, so the envelope lies within 1e-4 of its settled level.
        for (int t = 0; t < 20 * ticksPerSecond * attack; ++t)
        {
            sources.followSidechain (0.5f);
            sources.tick (true);
        }
        EXPECT_NEAR (sources.sidechainEnvelope(), level, 1e-4) << follow;
        // With scSlosh at 1, the slosh drive equals the envelope.
        EXPECT_FLOAT_EQ (sources.sidechainSloshDrive(), sources.sidechainEnvelope());

        ticks = 0;
        while (sources.sidechainEnvelope() > std::exp (-1.0) * level && ticks < 100000)
        {
            sources.tick (true);
            ++ticks;
        }
        EXPECT_NEAR (ticks / ticksPerSecond, 0.15 * std::pow (9.0, follow), 1.0 / ticksPerSecond) << follow;

        // Released far enough, the envelope is exactly 0.
        for (int t = 0; t < 30 * ticksPerSecond; ++t)
            sources.tick (true);
        EXPECT_EQ (sources.sidechainEnvelope(), 0.0f) << follow;
    }
}

// A steady main input holds the bloom factor at 1 − bloomAmount, which scales the sidechain whoop
// drive; once the main input stops, the factor must rise every tick and end near 1, letting the
// bend through.
TEST (MotionSources, BloomHoldsTheSidechainBendBackUntilTheInputDies)
{
    for (const float bloomAmount : { 0.0f, 0.5f, 1.0f })
    {
        MotionSources sources;
        sources.prepare (rate);
        EngineSettings s;
        s.sidechainOn = true;
        s.scWhoop = 1.0f;
        s.scBloom = bloomAmount;
        sources.setSettings (s);
        // Each tick feeds a main peak and a negative half-size sample, plus a constant 0.4 on the
        // sidechain.
        const auto tickWith = [&sources] (float mainPeak) {
            sources.followMain (mainPeak);
            sources.followMain (-0.5f * mainPeak);
            sources.followSidechain (0.4f);
            sources.tick (true);
        };

        // Two seconds, i.e. 1500 ticks.
        for (int t = 0; t < 2 * ticksPerSecond; ++t) // a steady main input
            tickWith (0.5f);
        EXPECT_FLOAT_EQ (sources.bloomFactor(), 1.0f - bloomAmount) << bloomAmount;
        EXPECT_FLOAT_EQ (sources.sidechainWhoopDrive(), sources.sidechainEnvelope() * (1.0f - bloomAmount));
        EXPECT_FLOAT_EQ (sources.pitchMod(), sources.sidechainWhoopDrive());
        EXPECT_GT (sources.sidechainEnvelope(), 0.85f);

        // The input stops: the fast follower falls below the slow one and the bend blooms.
        float previous = sources.bloomFactor();
        for (int t = 0; t < ticksPerSecond; ++t)
        {
            tickWith (0.0f);
            ASSERT_GE (sources.bloomFactor(), previous) << t;
            previous = sources.bloomFactor();
        }
        EXPECT_GT (sources.bloomFactor(), 0.99f) << bloomAmount;
        EXPECT_NEAR (sources.pitchMod(), sources.sidechainEnvelope() * sources.bloomFactor(), 1e-6);
    }
}

TEST (MotionSources, MidiOffStillGlidesButIsNotHeard)
{
    // With MIDI off, the controller values still glide but pitchMod and sloshMod stay 0; turned
    // on, the smoothed values show at the next tick with no glide from zero.
    MotionSources sources;
    sources.prepare (rate);
    EngineSettings s;
    sources.setSettings (s);
    sources.setMidiTargets (1.0f, 1.0f);

    // The glide's time constant is 20 ms, 0.020 × 750 = 15 ticks, after which a step has covered 1
    // − 1/e of the way.
    const int glideTicks = static_cast<int> (std::lround (0.020 * ticksPerSecond)); // 15
    for (int t = 0; t < glideTicks; ++t)
        sources.tick (false);
    EXPECT_NEAR (sources.smoothedBend(), 1.0 - std::exp (-1.0), 0.01);
    for (int t = 0; t < 200; ++t)
        sources.tick (false);
    EXPECT_EQ (sources.pitchMod(), 0.0f);
    EXPECT_EQ (sources.sloshMod(), 0.0f);

    s.midiOn = true;
    sources.setSettings (s);
    sources.tick (false);
    EXPECT_FLOAT_EQ (sources.pitchMod(), sources.smoothedBend());
    EXPECT_FLOAT_EQ (sources.sloshMod(), sources.smoothedModWheel());
    EXPECT_GT (sources.pitchMod(), 0.999f);

    // Out-of-range and broken controller values.
    sources.setMidiTargets (-3.0f, std::numeric_limits<float>::quiet_NaN());
    // A bend of −3 ends at −1, and a NaN mod wheel ends at 0.
    for (int t = 0; t < 400; ++t)
        sources.tick (false);
    EXPECT_NEAR (sources.pitchMod(), -1.0f, 1e-6);
    EXPECT_NEAR (sources.sloshMod(), 0.0f, 1e-6);
}

// ---------------------------------------------------------------- motions in the bank

TEST (PlateMotion, PitchBendMovesEveryPartialByFivePercentPerUnit)
{
    // Bend b scales every partial by 1 + 0.05 b, e.g. 1130 Hz at b = 1 becomes 1186.5 Hz, and 310
    // Hz at b = −1 becomes 294.5 Hz.
    const std::vector<double> partials { 310.0, 1130.0, 2900.0, 7300.0, 15100.0 };
    std::vector<HandMode> modes;
    for (const double f : partials)
        modes.push_back ({ f });
    const auto table = handTable (modes);
    BandParams params;
    params.decay = 6.0f;

    for (const float bend : { 1.0f, -1.0f, 0.5f })
    {
        auto bank = preparedBank (*table, params);
        bank->setModulation (bend, 0.0f);
        idleTicks (*bank, 1); // one sweep takes every mode
        const auto out = runBank (*bank, impulse (0.1f, 0.5));
        for (const double f : partials)
        {
            const double expected = f * (1.0 + 0.05 * bend);
            const double measured = partialNear (out, expected, rate);
            EXPECT_NEAR (measured / f, 1.0 + 0.05 * bend, 1e-4) << f << " Hz, bend " << bend;
            // The property is recorded for a single case only.
            if (exactlySame (bend, 1.0f) && exactlySame (f, 1130.0)) // one of the table's cases
                RecordProperty ("bendRatio1130Hz", std::to_string (measured / f));
        }
    }
}

// After the pool settles (position 0.5, depth 0.75), each partial is lowered by 0.09 × water ×
// depth × the mean of its two water weights.
TEST (PlateMotion, WaterLowersModesByTheStatedAmountOnceThePlateIsSilent)
{
    struct Case
    {
        float water, waterA, waterB;
    };
    for (const Case c : { Case { 1.0f, 1.0f, 1.0f }, Case { 0.5f, 0.8f, 0.2f }, Case { 1.0f, 0.0f, 0.0f } })
    {
        const std::vector<double> partials { 440.0, 1760.0, 5200.0 };
        std::vector<HandMode> modes;
        for (const double f : partials)
            modes.push_back ({ f, 1, 1, c.waterA, c.waterB });
        const auto table = handTable (modes);
        BandParams params;
        params.decay = 6.0f;
        params.water[0] = c.water;
        params.sloshRate = 4.0f; // the quickest slosh settles in seconds
        auto bank = preparedBank (*table, params);

        // A hit sets the water moving, then the plate falls silent and the pool comes to rest.
        runBank (*bank, impulse (1.0f, 0.25));
        // The hit must have moved the position off its rest value of 0.5.
        EXPECT_GT (std::abs (bank->sloshPosition() - 0.5f), 0.1f);
        idleTicks (*bank, static_cast<int> (20 * ticksPerSecond));
        EXPECT_NEAR (bank->sloshPosition(), 0.5f, 1e-4);
        EXPECT_NEAR (bank->sloshDepth(), 0.75f, 1e-4);

        // A faint hit reads the partials without stirring the pool.
        const auto out = runBank (*bank, impulse (1e-4f, 0.5));
        // E.g. the second case: 1 − 0.09 × 0.5 × 0.75 × 0.5 = 0.983125; the third gives 1, since
        // both weights are 0 although water is 1.
        const double expected = 1.0 - 0.09 * c.water * 0.75 * (c.waterA + c.waterB) / 2.0;
        for (const double f : partials)
        {
            const double measured = partialNear (out, f * expected, rate);
            EXPECT_NEAR (measured / f, expected, 1e-4) << f << " Hz, water " << c.water << ", A " << c.waterA << ", B " << c.waterB;
            if (exactlySame (c.waterA, 1.0f) && exactlySame (f, 1760.0)) // one of the table's cases
                RecordProperty ("waterRatio1760Hz", std::to_string (measured / f));
        }
    }
}

// The orbit moves the left pickup along x by 0.18 / shape and the right one opposite; at 0.5 Hz
// the targets return every 1500 ticks and mirror after 750.
TEST (PlateMotion, OrbitTargetsComeBackEveryTwoSecondsAtHalfAHertz)
{
    const std::vector<HandMode> modes { { 300.0, 1, 1 }, { 700.0, 2, 3 }, { 900.0, 3, 2 }, { 2000.0, 5, 4 } };
    for (const float shape : { 1.0f, 2.0f })
    {
        auto table = handTable (modes);
        // Read by gainAt below as the shape, then the left pickup at (0.23, 0.38) and the right
        // one at (0.87, 0.54).
        table->bandPickups[0] = { shape, 0.23f, 0.38f, 0.87f, 0.54f };
        BandParams params;
        params.orbit[0] = 1.0f;
        params.orbitRate = 0.5f;
        auto bank = preparedBank (*table, params);

        // Where a pickup at (x, y) hears mode (m, n), its position kept off the plate's edges.
        const auto gainAt = [] (const HandMode& h, double x, double y) {
            const auto c = [] (double v) { return std::clamp (v, 0.02, 0.98); };
            return std::sin (pi * h.m * c (x)) * std::sin (pi * h.n * c (y));
        };
        // Phase 0: the left pickup sits 0.18 / aspect to the right of its rest point, the right one opposite.
        const double dx = 0.18 / shape;
        const auto checkTargets = [&] (double offset, const char* when) {
            for (size_t i = 0; i < modes.size(); ++i)
            {
                const auto m = bank->mode (static_cast<int> (i));
                EXPECT_NEAR (m.pickLTarget, gainAt (modes[i], 0.23 + offset, 0.38), 2e-3) << when << " mode " << i << " shape " << shape;
                EXPECT_NEAR (m.pickRTarget, gainAt (modes[i], 0.87 - offset, 0.54), 2e-3) << when << " mode " << i << " shape " << shape;
            }
        };
        checkTargets (dx, "phase 0");
        std::vector<float> start;
        for (size_t i = 0; i < modes.size(); ++i)
            start.push_back (bank->mode (static_cast<int> (i)).pickLTarget);

        // The gains in use glide 5 % of the way per tick.
        const auto before = bank->mode (1);
        idleTicks (*bank, 1);
        // E.g. a gain in use of 0 with a target of 0.4 moves to 0.02 in one tick.
        EXPECT_NEAR (bank->mode (1).pickLUse, before.pickLUse + 0.05f * (before.pickLTarget - before.pickLUse), 1e-6);

        // 749 ticks plus the single one above make 750, a full second.
        idleTicks (*bank, 749); // 1 s: half a turn
        checkTargets (-dx, "1 s");
        idleTicks (*bank, 750); // 2 s: a whole turn
        checkTargets (dx, "2 s");
        EXPECT_NEAR (std::cos (bank->orbitPhase()), 1.0, 1e-5);
        for (size_t i = 0; i < modes.size(); ++i)
            EXPECT_NEAR (bank->mode (static_cast<int> (i)).pickLTarget, start[i], 2e-3);
    }
}

// Upward crossings of the rest values, interpolated within a tick, give the periods: the position
// swings at sloshRate × (1 + sloshMod), the depth at 0.37 times that, e.g. 1.6 Hz and 0.592 Hz for
// rate 0.8 and modulation 1.
TEST (PlateMotion, SloshSwingsAtTheSloshRateSpedUpByTheModulation)
{
    const auto table = handTable ({ { 500.0, 1, 1, 0.5f, 0.5f } });
    struct Case
    {
        float sloshRate, sloshMod;
    };
    for (const Case c : { Case { 0.8f, 0.0f }, Case { 0.8f, 1.0f }, Case { 2.0f, 0.5f } })
    {
        BandParams params;
        params.water[0] = 1.0f;
        params.sloshRate = c.sloshRate;
        auto bank = preparedBank (*table, params);
        bank->setModulation (0.0f, c.sloshMod);

        // A faint knock, then the two oscillators swing freely; upward crossings of their rest values.
        std::vector<double> positionUp, depthUp;
        // The rest values, so no crossing is counted before the knock moves them.
        float lastPosition = 0.5f, lastDepth = 0.75f;
        runBank (*bank, impulse (0.01f, 1.0 / ticksPerSecond));
        for (int t = 1; t < 12 * ticksPerSecond; ++t)
        {
            idleTicks (*bank, 1);
            const float p = bank->sloshPosition(), d = bank->sloshDepth();
            if (lastPosition < 0.5f && p >= 0.5f)
                positionUp.push_back (t - 1 + (0.5 - lastPosition) / (p - lastPosition));
            if (lastDepth < 0.75f && d >= 0.75f)
                depthUp.push_back (t - 1 + (0.75 - lastDepth) / (d - lastDepth));
            lastPosition = p;
            lastDepth = d;
        }
        const double hz = c.sloshRate * (1.0 + c.sloshMod);
        ASSERT_GE (positionUp.size(), 3u);
        ASSERT_GE (depthUp.size(), 3u);
        // The first crossing is dropped; the period is the mean spacing of the rest, in seconds.
        const double positionPeriod = (positionUp.back() - positionUp[1]) / static_cast<double> (positionUp.size() - 2) / ticksPerSecond;
        const double depthPeriod = (depthUp.back() - depthUp[1]) / static_cast<double> (depthUp.size() - 2) / ticksPerSecond;
        EXPECT_NEAR (positionPeriod * hz, 1.0, 0.01) << c.sloshRate << " Hz, mod " << c.sloshMod;
        EXPECT_NEAR (depthPeriod * 0.37 * hz, 1.0, 0.02) << c.sloshRate << " Hz, mod " << c.sloshMod;
    }
}

// Infinite, NaN or huge slosh modulation must put position and depth exactly back at rest within
// one tick, and a later sane modulation must let the water move and the plate ring again.
TEST (PlateMotion, SloshRecoversFromANonFiniteState)
{
    const auto table = handTable ({ { 500.0, 1, 1, 0.6f, 0.3f }, { 1500.0, 2, 1, 0.2f, 0.9f } });
    BandParams params;
    params.water[0] = 1.0f;
    for (const float broken : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e30f })
    {
        auto bank = preparedBank (*table, params);
        runBank (*bank, impulse (1.0f, 0.1));
        ASSERT_NE (bank->sloshPosition(), 0.5f);

        bank->setModulation (0.0f, broken);
        idleTicks (*bank, 1);
        EXPECT_EQ (bank->sloshPosition(), 0.5f) << broken;
        EXPECT_EQ (bank->sloshDepth(), 0.75f) << broken;

        // Back to a sane modulation, the water moves again and the plate still rings.
        bank->setModulation (0.0f, 0.0f);
        const auto out = runBank (*bank, impulse (1.0f, 0.2));
        EXPECT_GT (std::abs (bank->sloshPosition() - 0.5f), 0.05f) << broken;
        EXPECT_TRUE (std::isfinite (bank->sloshDepth()));
        for (const float v : out)
            ASSERT_TRUE (std::isfinite (v)) << broken;
        EXPECT_GT (rms (out), 0.0);
        for (int i = 0; i < 2; ++i)
            EXPECT_GT (poleFrequency (bank->mode (i)), 0.0);
    }
}

// Whoop raises each mode by 0.08 times the shaped level of the bank's own output; once the tail
// dies, the level is exactly 0 and the coefficients match a bank without whoop.
TEST (PlateMotion, WhoopBendsWithTheBanksOwnLevelAndGlidesBack)
{
    // Twelve short-lived modes far apart: their summed level hardly fluctuates from tick to tick.
    std::vector<HandMode> modes;
    for (int k = 0; k < 12; ++k)
        modes.push_back ({ 300.0 * std::pow (1.35, k) });
    const auto table = handTable (modes);
    BandParams params;
    params.decay = 0.1f;
    params.whoop[0] = 1.0f;
    auto bank = preparedBank (*table, params);
    BandParams still = params;
    still.whoop[0] = 0.0f;
    auto reference = preparedBank (*table, still);

    // Unit white noise: the output sits at the steady state the energy estimate describes, so the
    // follower reads about 1 and the shaped level about 1 / 1.3.
    std::minstd_rand rng (11);
    // Uniform noise on ±√3 has unit variance.
    std::uniform_real_distribution<float> noise (-std::sqrt (3.0f), std::sqrt (3.0f));
    std::vector<float> x (static_cast<size_t> (3 * ticksPerSecond) * tick);
    for (auto& v : x)
        v = noise (rng);
    runBank (*bank, x);
    EXPECT_NEAR (bank->whoopLevel(), 1.0 / 1.3, 0.025);
    RecordProperty ("whoopLevelUnitNoise", std::to_string (bank->whoopLevel()));
    for (size_t i = 0; i < modes.size(); ++i)
    {
        const double ratio = poleFrequency (bank->mode (static_cast<int> (i))) / modes[i].frequency;
        // The expected rise is 0.08 / 1.3, about 6.15 %.
        EXPECT_NEAR (ratio, 1.0 + 0.08 / 1.3, 0.003) << i;
    }

    // The tail dies away, the bend glides back and the modes return exactly to rest.
    idleTicks (*bank, static_cast<int> (10 * ticksPerSecond));
    // One tick so the reference's coefficients have been set by a control step; the later
    // comparison of a1 is exact.
    idleTicks (*reference, 1);
    EXPECT_EQ (bank->whoopLevel(), 0.0f);
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_EQ (bank->mode (static_cast<int> (i)).a1, reference->mode (static_cast<int> (i)).a1) << i;
}

TEST (PlateMotion, DriftWandersEveryModeOnItsOwnWithinOnePointTwoPercent)
{
    std::vector<HandMode> modes;
    // Six modes from 1000 to 3500 Hz, each with its own (m, n).
    for (int k = 0; k < 6; ++k)
        modes.push_back ({ 1000.0 + 500.0 * k, 1 + k, 2 + (k * 3) % 5 });
    const auto table = handTable (modes);
    BandParams params;
    params.drift[0] = 1.0f;
    auto bank = preparedBank (*table, params);
    auto reference = preparedBank (*table, {});

    std::vector<double> largest (modes.size(), 0.0);
    std::vector<std::vector<double>> paths (modes.size());
    // A deviation sample every 187 ticks, 240 samples over about a minute.
    for (int quarter = 0; quarter < 4 * 60; ++quarter)
    {
        idleTicks (*bank, static_cast<int> (ticksPerSecond / 4));
        for (size_t i = 0; i < modes.size(); ++i)
        {
            const int k = static_cast<int> (i);
            const double deviation = poleFrequency (bank->mode (k)) / poleFrequency (reference->mode (k)) - 1.0;
            paths[i].push_back (deviation);
            largest[i] = std::max (largest[i], std::abs (deviation));
        }
    }
    for (size_t i = 0; i < modes.size(); ++i)
    {
        // At most 1.2 %, with a small allowance for float rounding, and more than 0.1 %, so every
        // mode does move.
        EXPECT_LE (largest[i], 0.012 + 1e-5) << i;
        EXPECT_GT (largest[i], 0.001) << i;
    }

    // Each mode hears its own mixture of two independent walks, so no two paths are just scaled
    // copies of each other, as they would be with one walk.
    const auto correlation = [] (const std::vector<double>& a, const std::vector<double>& b) {
        double sab = 0, saa = 0, sbb = 0;
        for (size_t t = 0; t < a.size(); ++t)
        {
            sab += a[t] * b[t];
            saa += a[t] * a[t];
            sbb += b[t] * b[t];
        }
        // The normalised product without removing the means, read here for its size only.
        return sab / std::sqrt (saa * sbb);
    };
    double weakest = 1.0;
    for (size_t i = 0; i < modes.size(); ++i)
        for (size_t j = i + 1; j < modes.size(); ++j)
            weakest = std::min (weakest, std::abs (correlation (paths[i], paths[j])));
    // The least similar pair must fall below 0.9.
    EXPECT_LT (weakest, 0.9);
    RecordProperty ("driftWeakestCorrelation", std::to_string (weakest));
}

// ---------------------------------------------------------------- the whole engine

TEST (PlateMotionEngine, PitchBendRaisesEveryModeOfThePlateByFivePercent)
{
    // With MIDI on and a full bend set before the first block, every mode of the active bank must
    // sit 5 % above the same mode of an unbent engine after 0.5 s, far longer than the 20 ms
    // glide.
    EngineSettings s = wetOnly();
    s.midiOn = true;
    auto bent = std::make_unique<PlateEngine>();
    auto plain = std::make_unique<PlateEngine>();
    const std::vector<float> silence (static_cast<size_t> (0.5 * rate), 0.0f);
    render (
        s, silence, [] (PlateEngine& e) { e.setMidiControllers (1.0f, 0.0f); }, nullptr, bent.get());
    render (s, silence, {}, nullptr, plain.get());

    for (const PlateEngine* e : { bent.get(), plain.get() })
    {
        // Both banks take the same pitch modulation, whichever is active.
        EXPECT_FLOAT_EQ (e->bank (0).pitchModulation(), e->motionSources().pitchMod());
        EXPECT_FLOAT_EQ (e->bank (1).pitchModulation(), e->motionSources().pitchMod());
    }
    EXPECT_NEAR (bent->motionSources().pitchMod(), 1.0f, 1e-6);

    const ModeBank& a = bent->bank (bent->activeBankIndex());
    const ModeBank& b = plain->bank (plain->activeBankIndex());
    ASSERT_EQ (a.modeCount(), b.modeCount());
    int checked = 0;
    for (int i = 0; i < a.modeCount(); ++i)
    {
        const double f = poleFrequency (b.mode (i));
        // Modes below 300 Hz are skipped, as are those whose bent frequency would reach 0.47 ×
        // 48000 = 22560 Hz.
        if (! (f >= 300.0 && f * 1.05 < 0.47 * rate))
            continue; // low poles are too coarse in float to read to 1e-4; the top ones are muted
        ASSERT_NEAR (poleFrequency (a.mode (i)) / f, 1.05, 5e-4) << "mode " << i << " at " << f << " Hz";
        ++checked;
    }
    // At least half the modes must have been checked, so the skips can't hollow the test out.
    EXPECT_GT (checked, a.modeCount() / 2);
}

TEST (PlateMotionEngine, MidiOffIgnoresBendAndModWheel)
{
    // Full water, so a mod wheel that reached the slosh would change the sound.
    EngineSettings s = wetOnly();
    for (float& w : s.water)
        w = 1.0f;
    const auto input = noiseBurst (0.3, 1.0, 0.3f);
    const auto withControllers = [] (PlateEngine& e) { e.setMidiControllers (1.0f, 1.0f); };

    const Render none = render (s, input);
    const Render ignored = render (s, input, withControllers);
    // Bit for bit: with MIDI off, the controllers don't reach the sound at all.
    EXPECT_TRUE (identical (none, ignored));

    s.midiOn = true;
    const Render heard = render (s, input, withControllers);
    EXPECT_GT (relativeDifference (none, heard), 0.1);
}

TEST (PlateMotionEngine, SidechainDrivesOnlyWhenOnAndConnected)
{
    // Only with the sidechain switched on and a sidechain buffer passed does it drive whoop and
    // slosh; otherwise the render is identical to one without it and every drive is exactly 0.
    EngineSettings s = wetOnly();
    for (float& w : s.water)
        w = 1.0f;
    s.scWhoop = 0.5f;
    s.scSlosh = 1.0f;
    const auto input = noiseBurst (0.3, 1.0, 0.3f);
    // At 48 kHz a 750 Hz period lasts exactly 64 samples.
    std::vector<float> sidechain (input.size()); // 750 Hz: every tick holds a whole period
    for (size_t i = 0; i < sidechain.size(); ++i)
        sidechain[i] = static_cast<float> (0.5 * std::sin (2.0 * pi * 750.0 * static_cast<double> (i) / rate));

    const Render baseline = render (s, input);
    struct Case
    {
        bool on, connected, drives;
    };
    for (const Case c : { Case { true, false, false }, Case { false, true, false }, Case { true, true, true } })
    {
        s.sidechainOn = c.on;
        auto engine = std::make_unique<PlateEngine>();
        const Render r = render (s, input, {}, c.connected ? &sidechain : nullptr, engine.get());
        const MotionValues v = engine->motionValues();
        const MotionSources& src = engine->motionSources();
        const std::string name = std::string (c.on ? "on" : "off") + (c.connected ? ", connected" : ", no bus");
        if (! c.drives)
        {
            EXPECT_TRUE (identical (baseline, r)) << name;
            EXPECT_EQ (src.sidechainEnvelope(), 0.0f) << name;
            EXPECT_EQ (v.sidechainWhoopDrive, 0.0f) << name;
            EXPECT_EQ (v.sidechainSloshDrive, 0.0f) << name;
            continue;
        }
        EXPECT_GT (relativeDifference (baseline, r), 0.1) << name;
        // A 0.5 peak saturates to about 0.936.
        EXPECT_NEAR (src.sidechainEnvelope(), 1.0 - std::exp (-5.5 * 0.5), 0.02);
        // The whoop drive is the envelope times scWhoop (0.5) times the bloom factor; the slosh
        // drive is the envelope times scSlosh (1).
        EXPECT_FLOAT_EQ (v.sidechainWhoopDrive, src.sidechainEnvelope() * 0.5f * src.bloomFactor());
        EXPECT_FLOAT_EQ (v.sidechainSloshDrive, src.sidechainEnvelope());
        const ModeBank& active = engine->bank (engine->activeBankIndex());
        EXPECT_EQ (v.sloshPosition, active.sloshPosition());
        EXPECT_EQ (v.sloshDepth, active.sloshDepth());
        EXPECT_FLOAT_EQ (active.pitchModulation(), v.sidechainWhoopDrive);
        EXPECT_FLOAT_EQ (active.sloshModulation(), v.sidechainSloshDrive);
    }
}

TEST (PlateMotionEngine, EachMotionChangesTheSoundOnlyWhenOn)
{
    // For each motion, a full amount must change the sound by more than 5 %, and with its amount
    // at 0 the render must stay bit-identical to the baseline even with its rate, driver or mod
    // wheel pushed.
    struct Case
    {
        const char* name;
        std::function<void (EngineSettings&)> on;
        // Drift has no such case; it is left empty and skipped below.
        std::function<void (EngineSettings&)> offButMoving; // the amount at 0, the rest at its liveliest
    };
    const std::vector<Case> cases {
        { "water", [] (EngineSettings& s) { std::fill (std::begin (s.water), std::end (s.water), 1.0f); },
          [] (EngineSettings& s) { s.sloshRate = 4.0f; s.midiOn = true; } },
        { "orbit", [] (EngineSettings& s) { std::fill (std::begin (s.orbit), std::end (s.orbit), 1.0f); },
          [] (EngineSettings& s) { s.orbitRate = 6.0f; } },
        { "whoop", [] (EngineSettings& s) { std::fill (std::begin (s.whoop), std::end (s.whoop), 1.0f); },
          [] (EngineSettings& s) { s.scWhoop = 1.0f; s.sidechainOn = false; } },
        { "drift", [] (EngineSettings& s) { std::fill (std::begin (s.drift), std::end (s.drift), 1.0f); }, {} },
    };
    const auto input = noiseBurst (0.25, 1.5, 0.3f);
    // Applied to every off render; with MIDI on only in the water case, the mod wheel could reach
    // only that one.
    const auto modWheelUp = [] (PlateEngine& e) { e.setMidiControllers (0.0f, 1.0f); };
    const Render baseline = render (wetOnly(), input);

    for (const Case& c : cases)
    {
        EngineSettings s = wetOnly();
        c.on (s);
        const double difference = relativeDifference (baseline, render (s, input));
        EXPECT_GT (difference, 0.05) << c.name;
        RecordProperty (std::string (c.name) + "Difference", std::to_string (difference));

        if (c.offButMoving)
        {
            EngineSettings off = wetOnly();
            c.offButMoving (off);
            // The amount at 0 must silence the motion completely, whatever else moves.
            EXPECT_TRUE (identical (baseline, render (off, input, modWheelUp))) << c.name;
        }
    }
}
