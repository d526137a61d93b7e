#include "denormal_guard.h"
#include "engine_test_support.h"
#include "plate_engine.h"
#include "realtime_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// Runs the engine over a mono signal in host blocks of 512 samples; returns the left output.
std::vector<float> run (PlateEngine& engine, const std::vector<float>& input)
{
    const ScopedFlushDenormals flush; // as the processor does around every block
    std::vector<float> in (input), left (input.size()), right (input.size());
    for (size_t start = 0; start < input.size(); start += 512)
    {
        const int n = static_cast<int> (std::min<size_t> (512, input.size() - start));
        EXPECT_TRUE (quelvane::testing::realtimeSafe ([&] { engine.process (in.data() + start, in.data() + start, left.data() + start, right.data() + start, n, nullptr, nullptr); }));
    }
    return left;
}

// One octave around fc: two cookbook band-pass sections (0 dB peak, Q = sqrt 2) in series.
std::vector<double> octaveBand (const std::vector<float>& x, double fc)
{
    const double w = 2.0 * pi * fc / rate, alpha = std::sin (w) / (2.0 * std::sqrt (2.0));
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> y (x.begin(), x.end());
    for (int pass = 0; pass < 2; ++pass)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : y)
        {
            const double out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return y;
}

// Decay time from the backward-integrated energy curve, fitted between -5 and -25 dB.
double decayTimeOf (const std::vector<double>& y)
{
    std::vector<double> edc (y.size());
    double sum = 0.0;
    for (size_t i = y.size(); i-- > 0;)
        edc[i] = (sum += y[i] * y[i]);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        const double db = 10.0 * std::log10 (edc[i] / edc[0]);
        if (db > -5.0 || db < -25.0)
            continue;
        const double t = static_cast<double> (i) / rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}
} // namespace

TEST (PlateEngineSound, AnImpulseRingsOutAtTheDecayLawsRate)
{
    auto engine = std::make_unique<PlateEngine>();
    engine->prepare (wetOnly(), rate);
    std::vector<float> input (static_cast<size_t> (rate * 4.0), 0.0f);
    input[0] = 0.01f; // well below the safety limiter
    const auto out = run (*engine, input);
    for (const float v : out)
        ASSERT_TRUE (std::isfinite (v));

    // An octave band holds modes whose law-given decay times differ (by up to 1.9 times at 4 kHz,
    // where air and the high-frequency limit both act), so the band's decay must lie between the
    // law at its two edges, and near the law at its centre.
    for (const double fc : { 250.0, 1000.0, 4000.0 })
    {
        const double law = modeDecayTime (fc, 3.0, 1.0, 1.0, 0.55);
        const double measured = decayTimeOf (octaveBand (out, fc));
        EXPECT_LE (measured, modeDecayTime (fc / std::sqrt (2.0), 3.0, 1.0, 1.0, 0.55)) << fc;
        EXPECT_GE (measured, modeDecayTime (fc * std::sqrt (2.0), 3.0, 1.0, 1.0, 0.55)) << fc;
        EXPECT_NEAR (measured / law, 1.0, 0.15) << fc << " Hz: law " << law << " s, measured " << measured << " s";
        RecordProperty ("decay" + std::to_string (static_cast<int> (fc)), std::to_string (measured / law));
    }
}

TEST (PlateEngineSound, AGeometryChangeCrossFadesWithoutAClick)
{
    auto engine = std::make_unique<PlateEngine>();
    EngineSettings s = wetOnly();
    engine->prepare (s, rate);
    const std::int32_t sequenceBefore = engine->appliedTableSequence();

    // A low sine: its wet response is smooth, so any switching step would stand out.
    const ScopedFlushDenormals flush;
    std::vector<float> out;
    std::vector<float> in (512), left (512), right (512);
    double phase = 0.0;
    const auto block = [&] {
        for (auto& x : in)
        {
            x = static_cast<float> (0.1 * std::sin (phase));
            phase += 2.0 * pi * 150.0 / rate;
        }
        engine->process (in.data(), in.data(), left.data(), right.data(), 512, nullptr, nullptr);
        out.insert (out.end(), left.begin(), left.end());
    };
    while (out.size() < static_cast<size_t> (rate))
        block();
    const size_t changeAt = out.size();

    s.geometry[0].sizeScale = 3.0f;
    s.geometry[0].shape = 1.5f;
    engine->applySettings (s);
    const auto posted = std::chrono::steady_clock::now();
    ASSERT_TRUE (quelvane::testing::waitForBuiltTable (*engine)) << "no new table within a minute";
    RecordProperty ("tableWaitMs", std::to_string (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - posted).count()));
    block(); // the next control tick takes it
    ASSERT_GT (engine->appliedTableSequence(), sequenceBefore);
    EXPECT_TRUE (engine->crossfading());
    const size_t swapAt = out.size() - 512;
    const auto halfSecond = static_cast<size_t> (0.5 * rate);
    while (out.size() < swapAt + 2 * halfSecond)
        block();
    EXPECT_FALSE (engine->crossfading());
    for (const float v : out)
        ASSERT_TRUE (std::isfinite (v));

    const auto largestStep = [&out] (size_t from, size_t to) {
        float step = 0.0f;
        for (size_t i = from + 1; i < to; ++i)
            step = std::max (step, std::abs (out[i] - out[i - 1]));
        return step;
    };
    // The new plate answers the sine more loudly, so the yardstick is the larger of the settled
    // signals on either side. A hard switch would step by the whole old amplitude (~50x the
    // sine's own step).
    const float before = largestStep (changeAt - halfSecond, changeAt);
    const float after = largestStep (swapAt + halfSecond, swapAt + 2 * halfSecond);
    const float handOver = largestStep (swapAt, swapAt + 16 * 64);
    const float during = largestStep (swapAt, swapAt + halfSecond);
    ASSERT_GT (before, 0.0f);
    EXPECT_LT (handOver, 1.5f * before) << "before " << before << ", hand-over " << handOver;
    EXPECT_LT (during, 1.5f * std::max (before, after)) << "before " << before << ", during " << during << ", after " << after;
}

TEST (PlateEngineSound, MutingEveryBandLetsTheTailRingWithoutTurningItUp)
{
    // Long decays with little air push the energy estimate past the headroom: the gain is held down.
    auto engine = std::make_unique<PlateEngine>();
    EngineSettings s = wetOnly();
    s.decay = 12.0f;
    s.airFactor = 0.1f;
    std::fill (std::begin (s.bandDecay), std::end (s.bandDecay), 4.0f);
    engine->prepare (s, rate);
    std::minstd_rand rng (5);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
    std::vector<float> input (static_cast<size_t> (rate));
    for (auto& x : input)
        x = noise (rng);
    run (*engine, input);
    const int active = engine->activeBankIndex();
    const float held = engine->bankGain (active).current;
    ASSERT_LT (held, 0.9f * engine->bankGain (active).baseGain);

    std::fill (std::begin (s.bandLevel), std::end (s.bandLevel), 0.0f);
    engine->applySettings (s);
    std::vector<float> in (64, 0.0f), left (64), right (64);
    double firstRms = 0.0, lastRms = 0.0;
    for (int t = 0; t < 750; ++t) // one second, tick by tick
    {
        const ScopedFlushDenormals flush;
        engine->process (in.data(), in.data(), left.data(), right.data(), 64, nullptr, nullptr);
        ASSERT_LE (engine->bankGain (active).current, held * 1.0001f) << "tick " << t;
        double sum = 0.0;
        for (const float v : left)
            sum += static_cast<double> (v) * v;
        (t == 0 ? firstRms : lastRms) = std::sqrt (sum / 64.0);
    }
    // Still ringing a second later, and quieter: a 12 s x 4 tail loses only a few dB per second.
    EXPECT_GT (lastRms, 0.05 * firstRms);
    EXPECT_LT (lastRms, firstRms);
}
