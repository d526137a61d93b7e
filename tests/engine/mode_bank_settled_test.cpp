#include "engine_test_support.h"
#include "exact_float.h"
#include "mode_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr int tick = 64;

struct Event
{
    int atTick;
    std::function<void (ModeBank&)> apply;
    const char* what;
};

struct SettledCase
{
    const char* name;
    std::vector<Event> events;
    int silentFrom; // input stops at this tick (never when < 0)
};
} // namespace

// A bank whose refresh inputs stay put stops recomputing its modes and, after a whole pass, its
// energy sums. Nothing of that may be observable: beside it runs a twin whose pitch modulation
// flips between +0 and -0 every tick. The flip changes nothing a refresh computes, but it counts as
// a change, so the twin refreshes every mode the long way all along. Coefficients, states, energy
// estimates and output must agree bit for bit on every tick, through changes that land mid-pass.
TEST (ModeBankSettledSweep, IsIndistinguishableFromRefreshingEveryTick)
{
    const auto table = defaultTable (3); // four plates fill all 8192 slots, a whole number of passes
    ASSERT_NE (table->count % ModeBank::refreshPerTick, 0);

    BandParams longer;
    longer.decay = 5.0f;
    BandParams shortTail;
    shortTail.decay = 0.3f;
    BandParams quieter;
    quieter.level[1] = 0.5f;
    quieter.bandDecay[2] = 2.0f;

    const SettledCase cases[] = {
        { "glides then settles again", { { 197, [&] (ModeBank& b) { b.setParams (longer); }, "decay" }, { 1403, [&] (ModeBank& b) { b.setParams (quieter); }, "level and band decay" } }, -1 },
        { "pitch on and off", { { 211, [] (ModeBank& b) { b.setModulation (0.2f, 0.0f); }, "pitch on" }, { 611, [] (ModeBank& b) { b.setModulation (0.0f, 0.0f); }, "pitch off" } }, -1 },
        { "non-finite input while settled", { { 300, nullptr, "NaN sample" } }, -1 },
        { "falls silent, wakes, changes", { { 1, [&] (ModeBank& b) { b.setParams (shortTail); }, "short decay" }, { 1650, [&] (ModeBank& b) { b.setParams (longer); }, "decay" } }, 150 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto settling = preparedBank (*table);
        auto refreshing = preparedBank (*table);
        std::minstd_rand rng (5);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        bool sawSilent = false;

        for (int t = 0; t < 2200; ++t)
        {
            float in[tick];
            const bool quiet = c.silentFrom >= 0 && t >= c.silentFrom && t < c.silentFrom + 1400;
            for (auto& x : in)
                x = quiet ? 0.0f : noise (rng);
            float pitch = t % 2 == 0 ? 0.0f : -0.0f;
            for (const auto& e : c.events)
                if (e.atTick == t)
                {
                    if (e.apply)
                    {
                        e.apply (*settling);
                        e.apply (*refreshing);
                    }
                    else
                        in[5] = NAN;
                }
            if (! isExactlyZero (refreshing->pitchModulation()))
                pitch = refreshing->pitchModulation();
            refreshing->setModulation (pitch, 0.0f);

            settling->controlStep();
            refreshing->controlStep();
            float leftA[tick] = {}, rightA[tick] = {}, leftB[tick] = {}, rightB[tick] = {};
            settling->process (in, leftA, rightA, tick);
            refreshing->process (in, leftB, rightB, tick);
            sawSilent = sawSilent || settling->isSilent();

            ASSERT_EQ (settling->isSilent(), refreshing->isSilent()) << "tick " << t;
            ASSERT_TRUE (sameBits (settling->sweptEnergy(), refreshing->sweptEnergy())) << "tick " << t;
            ASSERT_TRUE (sameBits (settling->gainEnergy(), refreshing->gainEnergy())) << "tick " << t;
            ASSERT_EQ (std::memcmp (leftA, leftB, sizeof leftA), 0) << "tick " << t;
            ASSERT_EQ (std::memcmp (rightA, rightB, sizeof rightA), 0) << "tick " << t;
            for (int i = 0; i < table->count; ++i)
            {
                const auto a = settling->mode (i), b = refreshing->mode (i);
                ASSERT_TRUE (sameBits (a.a1, b.a1) && sameBits (a.a2, b.a2) && sameBits (a.inputGain, b.inputGain)
                             && sameBits (a.y1, b.y1) && sameBits (a.y2, b.y2))
                    << "tick " << t << " mode " << i;
            }
        }
        EXPECT_EQ (sawSilent, c.silentFrom >= 0);
        // The NaN was cleared within a sweep and the bank rings again.
        EXPECT_TRUE (std::isfinite (settling->mode (0).y1));
    }
}

// What a bank keeps per mode between sweeps must follow every slow setting: once its settings have
// changed and settled, a bank ends with the coefficients of a bank that started with them.
TEST (ModeBankSettledSweep, KeptModeValuesFollowEverySlowSetting)
{
    const auto table = defaultTable (4);
    BandParams before;
    for (int b = 0; b < maxBands; ++b)
        before.water[b] = 0.5f;
    struct Case
    {
        const char* name;
        void (*change) (BandParams&);
    };
    const Case cases[] = {
        { "metal frequency", [] (BandParams& p) { p.metalFreq[1] = 1.3f; } },
        { "size", [] (BandParams& p) { p.freqScale = 3.1f; } },
        { "dispersion", [] (BandParams& p) { p.dispersion = 0.7f; } },
        { "water", [] (BandParams& p) { p.water[2] = 0.9f; } },
        { "level", [] (BandParams& p) { p.level[0] = 0.4f; } },
        { "band decay", [] (BandParams& p) { p.bandDecay[3] = 2.5f; } },
    };
    for (const auto& c : cases)
    {
        BandParams after = before;
        c.change (after);
        auto changed = preparedBank (*table);
        changed->setParams (before);
        for (int t = 0; t < 3000; ++t) // settled, so only the one change below moves
            changed->controlStep();
        changed->setParams (after);
        auto started = preparedBank (*table, after); // a bank's first settings apply at once
        for (int t = 0; t < 3000; ++t) // the smoothers arrive exactly, then whole sweeps
        {
            changed->controlStep();
            started->controlStep();
        }
        // Within rounding: the vector maths may round a lane apart by where a sweep's slice starts.
        const auto near = [] (float x, float y) { return std::abs (x - y) <= 1e-5f * std::max (1.0f, std::abs (y)); };
        for (int i = 0; i < table->count; ++i)
        {
            const auto x = changed->mode (i), y = started->mode (i);
            ASSERT_TRUE (near (x.a1, y.a1) && near (x.a2, y.a2) && near (x.inputGain, y.inputGain))
                << c.name << ", mode " << i << ": a1 " << x.a1 << " / " << y.a1 << ", a2 " << x.a2 << " / " << y.a2
                << ", gain " << x.inputGain << " / " << y.inputGain;
        }
    }
}
