/*
 * A PlateEngine whose worker thread cannot be created must still play: prepare throws
 * std::system_error, yet the engine keeps the new rate and its first table sounds bit for bit like
 * a reference engine prepared normally. Once threads can start again, a further prepare must bring
 * the worker back, shown by a settings change whose table gets built. The test runs for two
 * histories: a failing first prepare, and a failing prepare that follows an earlier one at 44.1
 * kHz.
 */
#include "denormal_guard.h"
#include "engine_test_support.h"
#include "plate_engine.h"
#include "thread_start_failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <system_error>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr double rate = 48000.0;

std::vector<float> runImpulse (PlateEngine& engine, int samples)
{
    const ScopedFlushDenormals flush;
    std::vector<float> in (static_cast<size_t> (samples)), left (in.size()), right (in.size());
    // A unit impulse on both inputs; with 48000 samples the loop runs 93 blocks of 512 and a last
    // one of 384.
    in[0] = 1.0f;
    for (int start = 0; start < samples; start += 512)
    {
        const int n = std::min (512, samples - start);
        engine.process (in.data() + start, in.data() + start, left.data() + start, right.data() + start, n, nullptr, nullptr);
    }
    return left;
}

// Copper rung long, so the bank gain starts pulled down, and motions under way: anything prepare
// leaves undone shows in the output.
EngineSettings longCopper()
{
    EngineSettings s = wetOnly();
    s.decay = 10.0f;
    s.predelayMs = 20.0f;
    for (int b = 0; b < maxBands; ++b)
    {
        s.material[b] = 4;
        s.water[b] = s.orbit[b] = s.whoop[b] = s.drift[b] = 0.5f;
    }
    return s;
}

struct History
{
    const char* name;
    double earlierRate; // 0: the failing prepare is the first
};

std::ostream& operator<< (std::ostream& os, const History& h)
{
    return os << h.name;
}

class WorkerThatCannotStart : public ::testing::TestWithParam<History>
{
};
} // namespace

// The engine plays the first table exactly as an engine whose worker started, and the next prepare
// brings the worker back.
TEST_P (WorkerThatCannotStart, PrepareThrowsAndTheFirstTablePlays)
{
    if (! ThreadStartFailure::available())
        GTEST_SKIP() << "no way to make thread creation fail here";
    const EngineSettings settings = longCopper();
    auto reference = std::make_unique<PlateEngine>();
    auto engine = std::make_unique<PlateEngine>();
    // The reference takes the same earlier prepare, so both engines reach 48 kHz by the same path
    // and their outputs can be compared bit for bit.
    if (GetParam().earlierRate > 0.0)
    {
        reference->prepare (settings, GetParam().earlierRate);
        engine->prepare (settings, GetParam().earlierRate);
    }
    reference->prepare (settings, rate);
    {
        // Thread creation fails only while noThreads lives; the check after the scope shows that
        // its destructor lifted the failure.
        const ThreadStartFailure noThreads;
        ASSERT_FALSE (threadsCanStart());
        EXPECT_THROW (engine->prepare (settings, rate), std::system_error);
    }
    ASSERT_TRUE (threadsCanStart());
    EXPECT_EQ (engine->sampleRate(), rate);

    const int samples = static_cast<int> (rate);
    const auto expected = runImpulse (*reference, samples);
    const auto played = runImpulse (*engine, samples);
    ASSERT_TRUE (std::all_of (played.begin(), played.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_GT (rms (played.data() + samples / 2, samples / 2), 1e-4); // the tail still rings
    int differing = 0;
    // An exact bit comparison rather than a tolerance: the table built without the worker must
    // match the reference in every sample.
    for (size_t i = 0; i < played.size(); ++i)
        differing += sameBits (played[i], expected[i]) ? 0 : 1;
    EXPECT_EQ (differing, 0);

    // This prepare runs with threads available; the changed shape then needs a new table, which
    // waitForBuiltTable must see built.
    engine->prepare (settings, rate);
    EngineSettings changed = settings;
    changed.geometry[0].shape *= 1.2f;
    engine->applySettings (changed);
    EXPECT_TRUE (waitForBuiltTable (*engine));
}

INSTANTIATE_TEST_SUITE_P (PlateEngine, WorkerThatCannotStart,
                          ::testing::Values (History { "FirstPrepare", 0.0 }, History { "RatePrepare", 44100.0 }),
                          [] (const ::testing::TestParamInfo<History>& history) { return std::string (history.param.name); });
