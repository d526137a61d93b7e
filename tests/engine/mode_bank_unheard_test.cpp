#include "engine_test_support.h"
#include "mode_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr int tick = 64;
} // namespace

// A bank out of hearing (neither playing nor fading out) takes the short control step until the
// engine loads its next table. Twins, one on the full step and one on the short one while unheard,
// must be bit-identical from the load on: in output, every mode, the energy estimates and the
// motions that carry across, with all motions on, the input stopping just before the bank falls out
// of hearing, and settings changing while it is unheard.
TEST (ModeBankUnheard, ShortStepLeavesNothingThatOutlivesTheNextLoad)
{
    const auto first = defaultTable (1), second = defaultTable (4, 0.8f);
    BandParams moving;
    for (int b = 0; b < maxBands; ++b)
        moving.water[b] = moving.orbit[b] = moving.whoop[b] = moving.drift[b] = 0.8f;
    moving.sloshRate = 1.3f;
    moving.orbitRate = 2.5f;
    BandParams changed = moving;
    changed.decay = 0.6f;
    changed.level[0] = 0.3f;
    changed.orbitRate = 0.4f;

    std::unique_ptr<ModeBank> twins[2];
    for (auto& bank : twins)
        bank = preparedBank (*first, moving);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f); // quiet enough to leave the slosh unpinned
    std::vector<float> input (tick), left[2], right[2];
    const auto runTick = [&] (ModeBank& bank, int which, bool unheard, bool audible) {
        if (unheard)
        {
            bank.controlStepUnheard();
            return;
        }
        bank.controlStep();
        left[which].assign (tick, 0.0f);
        right[which].assign (tick, 0.0f);
        if (audible)
            bank.process (input.data(), left[which].data(), right[which].data(), tick);
    };

    for (int t = 0; t < 900; ++t)
    {
        const bool unheardPhase = t >= 300 && t < 500; // heard, then out of hearing, then loaded and heard
        for (auto& x : input)
            x = t < 300 || t >= 500 ? noise (random) : 0.0f;
        if (t == 400)
            for (auto& bank : twins)
                bank->setParams (changed);
        if (t == 500)
            for (auto& bank : twins)
                bank->loadAndClear (*second);

        runTick (*twins[0], 0, false, ! unheardPhase);
        runTick (*twins[1], 1, unheardPhase, ! unheardPhase);
        if (unheardPhase)
            continue;

        const ModeBank &a = *twins[0], &b = *twins[1];
        for (int i = 0; i < tick; ++i)
        {
            ASSERT_TRUE (sameBits (left[0][i], left[1][i])) << "tick " << t << ", sample " << i;
            ASSERT_TRUE (sameBits (right[0][i], right[1][i])) << "tick " << t << ", sample " << i;
        }
        ASSERT_TRUE (sameBits (a.sweptEnergy(), b.sweptEnergy())) << "tick " << t;
        ASSERT_TRUE (sameBits (a.gainEnergy(), b.gainEnergy())) << "tick " << t;
        ASSERT_TRUE (sameBits (a.sloshPosition(), b.sloshPosition())) << "tick " << t;
        ASSERT_TRUE (sameBits (a.sloshDepth(), b.sloshDepth())) << "tick " << t;
        ASSERT_TRUE (sameBits (a.orbitPhase(), b.orbitPhase())) << "tick " << t;
        ASSERT_TRUE (sameBits (a.whoopLevel(), b.whoopLevel())) << "tick " << t;
        ASSERT_EQ (a.isSilent(), b.isSilent()) << "tick " << t;
        if (t % 97 == 0 || t == 500)
            for (int i = 0; i < maxModes; ++i)
            {
                const auto x = a.mode (i), y = b.mode (i);
                ASSERT_EQ (std::memcmp (&x, &y, sizeof x), 0) << "tick " << t << ", mode " << i;
            }
    }
    // The output after the load is no trivial agreement: the second table rang.
    float loudest = 0.0f;
    for (float x : left[0])
        loudest = std::max (loudest, std::abs (x));
    EXPECT_GT (loudest, 1e-4f);
}
