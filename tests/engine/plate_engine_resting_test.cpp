#include "denormal_guard.h"
#include "engine_test_support.h"
#include "plate_engine.h"
#include "realtime_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace quelvane;

// Once the tail has died, silence skips the plates and the wet path. Beside the engine runs a twin
// that never rests: every output sample must be equal, through bursts and long silences, a table
// swap and cross-fade that land while resting, a burst loud enough for the limiter, silence on the
// plates with sound on the dry path (left and right in opposite phase), non-finite input, pre-delay
// and every motion.
TEST (PlateEngineResting, SilenceSkipsTheWorkAndNothingElse)
{
    constexpr double rate = 48000.0;
    constexpr int block = 100; // crosses the control ticks
    EngineSettings settings;
    settings.mix = 0.5f;
    settings.decay = 0.3f;
    settings.predelayMs = 40.0f;
    settings.plates = 2;
    for (int b = 0; b < maxBands; ++b)
        settings.water[b] = settings.orbit[b] = settings.whoop[b] = settings.drift[b] = 0.6f;

    const ScopedFlushDenormals flush; // as the processor does around every block
    std::unique_ptr<PlateEngine> engines[2] { std::make_unique<PlateEngine>(), std::make_unique<PlateEngine>() };
    engines[1]->allowResting (false);
    for (auto& e : engines)
        e->prepare (settings, rate);

    const auto at = [&] (double seconds) { return static_cast<int> (seconds * rate); };
    const int total = at (10.0);
    std::vector<float> inL (total, 0.0f), inR (total, 0.0f);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int i = 0; i < at (0.3); ++i)
        inL[i] = inR[i] = noise (random);
    for (int i = at (1.0); i < at (1.02); ++i)
        inL[i] = inR[i] = 20.0f * noise (random);
    for (int i = at (7.0); i < at (7.5); ++i) // nothing reaches the plates, all of it the dry path
    {
        inL[i] = noise (random);
        inR[i] = -inL[i];
    }
    inL[at (7.7)] = std::numeric_limits<float>::quiet_NaN();
    for (int i = at (9.0); i < at (9.1); ++i)
        inL[i] = inR[i] = noise (random);

    std::vector<float> out[2][2];
    for (auto& pair : out)
        for (auto& channel : pair)
            channel.assign (total, 0.0f);

    bool swapped = false;
    float lowestLimiterGain = 1.0f;
    for (int start = 0; start < total; start += block)
    {
        if (! swapped && start >= at (6.0))
        {
            // A new plate while resting; both tables are built before the next block, so both swap
            // on the same tick.
            settings.geometry[0].shape = 1.4f;
            for (auto& e : engines)
            {
                e->applySettings (settings);
                ASSERT_TRUE (quelvane::testing::waitForBuiltTable (*e));
            }
            swapped = true;
        }
        const int n = std::min (block, total - start);
        for (int e = 0; e < 2; ++e)
            ASSERT_TRUE (quelvane::testing::realtimeSafe ([&] {
                engines[e]->process (inL.data() + start, inR.data() + start, out[e][0].data() + start,
                                     out[e][1].data() + start, n, nullptr, nullptr);
            }));
        lowestLimiterGain = std::min (lowestLimiterGain, engines[0]->motionValues().limiterGain);
    }
    EXPECT_LT (lowestLimiterGain, 0.5f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (out[0][c][i], out[1][c][i]) << "channel " << c << ", sample " << i;

    EXPECT_GE (engines[0]->appliedTableSequence(), 1);
    EXPECT_EQ (engines[0]->appliedTableSequence(), engines[1]->appliedTableSequence());
    EXPECT_EQ (engines[1]->restingSubBlocksRun(), 0u);
    // Most of the silences rested (the tail takes about 1.5 s to fall below the bank's threshold).
    EXPECT_GT (engines[0]->restingSubBlocksRun(), engines[0]->subBlocksRun() / 3);
    // And the engine woke for the last burst: its tail is there.
    float tail = 0.0f;
    for (int i = at (9.2); i < at (9.3); ++i)
        tail = std::max (tail, std::abs (out[0][0][i]));
    EXPECT_GT (tail, 1e-4f);
}
