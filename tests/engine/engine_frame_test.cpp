/*
 * Tests the pure settings helpers, the engine's control-tick framing, the per-block meters and the
 * spectrum tap's frame hand-over. The settings rules are checked as value tables covering
 * crossover spacing, rounding and clamping of plate and material choices, the size scale, and mute
 * overriding solo. The engine is driven with blocks of 1000, 1 and 24 samples to show that ticks
 * fall every 64 samples on a grid carried across calls. The tap tests push ramps, so a taken
 * frame's values reveal which samples it holds.
 */
#include "block_meters.h"
#include "engine_settings.h"
#include "plate_engine.h"
#include "realtime_check.h"
#include "spectrum_tap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace quelvane;

TEST (EngineSettingsRules, CrossoversAreSpacedTwoThirdsOfAnOctave)
{
    struct Case
    {
        float in[3];
        float out[3];
    };
    // Each crossover must sit at least 2^(2/3) ≈ 1.5874 above the one below, within clamped
    // limits: 900 after 1000 is raised to 1587.4, 20000 lowered to 15874.01 and 20 lifted to
    // 25.198, and three at the top are stacked downward from the upper limit.
    const Case cases[] = {
        { { 250.0f, 1000.0f, 4000.0f }, { 250.0f, 1000.0f, 4000.0f } },
        { { 1000.0f, 900.0f, 20000.0f }, { 1000.0f, 1000.0f * 1.5874012f, 15874.01f } },
        { { 20.0f, 1000.0f, 4000.0f }, { 25.198421f, 1000.0f, 4000.0f } },
        { { 20000.0f, 20000.0f, 20000.0f }, { 15874.01f / (1.5874012f * 1.5874012f), 15874.01f / 1.5874012f, 15874.01f } },
    };
    for (const auto& c : cases)
    {
        float x[3] = { c.in[0], c.in[1], c.in[2] };
        // Rewrites the array in place.
        spaceCrossovers (x);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ (x[i], c.out[i]) << "crossover " << i << " from " << c.in[0] << "/" << c.in[1] << "/" << c.in[2];
    }
}

TEST (EngineSettingsRules, PlatesAndMaterialRounding)
{
    // A choice gives round(choice) + 1 plates, clamped to 1..4: 2.6 rounds to 3 and gives 4, while
    // 1.49 rounds to 1 and gives 2.
    EXPECT_EQ (platesFromChoice (0.0f), 1);
    EXPECT_EQ (platesFromChoice (2.6f), 4);
    EXPECT_EQ (platesFromChoice (1.49f), 2);
    EXPECT_EQ (platesFromChoice (-3.0f), 1);
    EXPECT_EQ (platesFromChoice (9.0f), 4);
    // Material is the choice rounded, halves upward, and clamped to 0..5.
    EXPECT_EQ (materialFromChoice (2.5f), 3);
    EXPECT_EQ (materialFromChoice (2.49f), 2);
    EXPECT_EQ (materialFromChoice (-1.0f), 0);
    EXPECT_EQ (materialFromChoice (7.0f), 5);
    // The scale halves for each half step of size, consistent with 8 · 4^-size.
    EXPECT_FLOAT_EQ (sizeScaleFromSize (0.0f), 8.0f);
    EXPECT_FLOAT_EQ (sizeScaleFromSize (0.5f), 4.0f);
    EXPECT_FLOAT_EQ (sizeScaleFromSize (1.0f), 2.0f);
}

TEST (EngineSettingsRules, MuteWinsOverSolo)
{
    struct Case
    {
        bool mute[4];
        bool solo[4];
        float expected[4];
    };
    // Any solo silences bands not soloed; a muted band is zero even when soloed; with no solo only
    // the mutes count.
    const Case cases[] = {
        { { false, false, false, false }, { false, false, false, false }, { 1, 1, 1, 1 } },
        { { false, false, false, false }, { false, true, false, false }, { 0, 1, 0, 0 } },
        { { false, true, false, false }, { false, true, false, false }, { 0, 0, 0, 0 } },
        { { true, false, false, true }, { false, false, false, false }, { 0, 1, 1, 0 } },
        { { false, false, false, false }, { true, false, true, false }, { 1, 0, 1, 0 } },
    };
    for (const auto& c : cases)
    {
        float level[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        applyMuteSolo (level, c.mute, c.solo);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (level[b], c.expected[b]) << "band " << b;
    }
}

TEST (PlateEngineFrame, SubBlocksNeverCrossAControlTick)
{
    // Far too large for the stack: hosts keep it inside the heap-allocated processor.
    auto enginePtr = std::make_unique<PlateEngine>();
    auto& engine = *enginePtr;
    // prepare restarts the tick grid and the counters, so each section below counts from zero.
    engine.prepare ({}, 48000.0);
    std::vector<float> buffer (1000, 0.0f);

    // The first block after prepare loads the first table: still nothing allocated or locked.
    EXPECT_TRUE (quelvane::testing::realtimeSafe ([&] { engine.process (buffer.data(), buffer.data(), buffer.data(), buffer.data(), 1000, nullptr, nullptr); }));
    // Ticks fall at samples 0, 64, …, 960, making 16, and each starts its own sub-block, so no
    // sub-block spans a tick.
    EXPECT_EQ (engine.controlTicksRun(), 16u);
    EXPECT_EQ (engine.subBlocksRun(), 16u);

    // Single samples: the first call after prepare ticks, then every 64th.
    engine.prepare ({}, 48000.0);
    std::vector<std::uint64_t> ticksAfterCall;
    for (int call = 0; call < 130; ++call)
    {
        engine.process (buffer.data(), buffer.data(), buffer.data(), buffer.data(), 1, nullptr, nullptr);
        ticksAfterCall.push_back (engine.controlTicksRun());
    }
    // Ticks on call 0, then on calls 64 and 128.
    EXPECT_EQ (ticksAfterCall[0], 1u);
    EXPECT_EQ (ticksAfterCall[63], 1u);
    EXPECT_EQ (ticksAfterCall[64], 2u);
    EXPECT_EQ (ticksAfterCall[127], 2u);
    EXPECT_EQ (ticksAfterCall[128], 3u);

    // The grid runs on across host blocks: the tick at 960 still has 24 samples to go.
    engine.prepare ({}, 48000.0);
    engine.process (buffer.data(), buffer.data(), buffer.data(), buffer.data(), 1000, nullptr, nullptr);
    // The tick at 960 leaves 24 samples, so these 24 reach sample 1024 without ticking and the
    // next single sample brings the 17th.
    engine.process (buffer.data(), buffer.data(), buffer.data(), buffer.data(), 24, nullptr, nullptr);
    EXPECT_EQ (engine.controlTicksRun(), 16u);
    engine.process (buffer.data(), buffer.data(), buffer.data(), buffer.data(), 1, nullptr, nullptr);
    EXPECT_EQ (engine.controlTicksRun(), 17u);
}

TEST (BlockMeters, RmsOverBothChannelsAndPeak)
{
    const float left[] = { 0.5f, -0.5f, 0.5f, -0.5f };
    const float right[] = { 0.0f, 0.0f, 0.0f, -0.9f };
    // RMS averages squares over all 8 samples of both channels, (4·0.25 + 0.81) / 8; peak is the
    // largest magnitude in either, 0.9 from the negative right sample.
    const auto levels = measureBlock (left, right, 4);
    EXPECT_NEAR (levels.rms, std::sqrt ((4 * 0.25 + 0.81) / 8.0), 1e-6);
    EXPECT_FLOAT_EQ (levels.peak, 0.9f);

    const auto mono = measureBlock (left, left, 4);
    EXPECT_FLOAT_EQ (mono.rms, 0.5f);

    // Zero length yields zeros, not a NaN from 0/0.
    const auto empty = measureBlock (left, right, 0);
    EXPECT_EQ (empty.rms, 0.0f);
    EXPECT_EQ (empty.peak, 0.0f);
}

TEST (SpectrumTapHandOver, KeepsTheFirstFrameUntilTaken)
{
    auto tap = std::make_unique<SpectrumTap>();
    std::vector<float> ramp (SpectrumTap::frameSize * 3 + 1);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i);

    // 2048 samples fill the FIFO; the hand-over happens when the next sample arrives.
    tap->push (ramp.data(), ramp.data(), SpectrumTap::frameSize);
    // A full FIFO alone is not handed over.
    EXPECT_EQ (tap->spectrumReady.load(), 0);
    // These 4097 samples complete two more frames, but the first still waits, so take must return
    // samples 0 to 2047.
    tap->push (ramp.data() + SpectrumTap::frameSize, ramp.data() + SpectrumTap::frameSize, SpectrumTap::frameSize * 2 + 1);
    ASSERT_EQ (tap->spectrumReady.load(), 1);

    std::vector<float> left (SpectrumTap::frameSize), right (SpectrumTap::frameSize);
    ASSERT_TRUE (tap->take (left.data(), right.data()));
    EXPECT_EQ (left.front(), 0.0f);
    EXPECT_EQ (left.back(), static_cast<float> (SpectrumTap::frameSize - 1));
    // Taking empties the hand-over slot; another take gets nothing until a new frame completes.
    EXPECT_FALSE (tap->take (left.data(), right.data()));

    // After the reader made room, the next completed frame is handed over.
    tap->push (ramp.data(), ramp.data(), SpectrumTap::frameSize);
    ASSERT_TRUE (tap->take (left.data(), right.data()));
    EXPECT_EQ (left.front(), static_cast<float> (SpectrumTap::frameSize * 3));
}

// Blocks of any length, a frame's end falling anywhere in them: each frame taken is 2048 consecutive
// samples of each channel starting on a frame boundary, later than the frame taken before.
TEST (SpectrumTapHandOver, FramesAreWholeAcrossBlocksOfAnyLength)
{
    auto tap = std::make_unique<SpectrumTap>();
    constexpr int total = SpectrumTap::frameSize * 6 + 1;
    std::vector<float> left (total), right (total);
    for (int i = 0; i < total; ++i)
    {
        left[static_cast<size_t> (i)] = static_cast<float> (i);
        right[static_cast<size_t> (i)] = -static_cast<float> (i);
    }
    std::vector<float> takenLeft (SpectrumTap::frameSize), takenRight (SpectrumTap::frameSize);
    // The cycle puts frame ends at many offsets within blocks, including single-sample and
    // over-a-frame blocks.
    const int blocks[] { 300, 1, 2047, 256, 4096, 13 };
    int at = 0, frames = 0;
    float lastStart = -1.0f;
    for (int b = 0; at < total; b = (b + 1) % 6)
    {
        // The last block is cut to what remains.
        const int n = std::min (blocks[b], total - at);
        tap->push (left.data() + at, right.data() + at, n);
        at += n;
        if (tap->take (takenLeft.data(), takenRight.data()))
        {
            const float start = takenLeft.front();
            EXPECT_GT (start, lastStart);
            // Every frame begins on a multiple of 2048 in the ramp, so none is split or shifted
            // across blocks.
            EXPECT_EQ (static_cast<int> (start) % SpectrumTap::frameSize, 0) << start;
            for (int i = 0; i < SpectrumTap::frameSize; ++i)
            {
                ASSERT_EQ (takenLeft[static_cast<size_t> (i)], start + static_cast<float> (i)) << start << ", " << i;
                ASSERT_EQ (takenRight[static_cast<size_t> (i)], -(start + static_cast<float> (i))) << start << ", " << i;
            }
            lastStart = start;
            ++frames;
        }
    }
    // Frames 0, 1, 3 and 4: the two 4096-sample blocks each complete a second frame (2 and 5) while
    // the first still waits, and those are dropped.
    EXPECT_EQ (frames, 4);
}
