/*
 * Tests the mode bank against its table and against a plain reference resonator. Covered are the
 * energy estimate at default settings, the silent start and sweep after a table swap, going silent
 * and waking, muting a mode pushed past the Nyquist guard, zeroed levels, the vector loop's
 * agreement with a double-precision per-mode loop, and an empty table. Each test builds a table
 * and a prepared bank with the shared helpers. It drives them in 64-sample sub-blocks, calling
 * controlStep between blocks as a control tick would.
 */
#include "bank_output.h"
#include "engine_test_support.h"
#include "exact_float.h"
#include "mode_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int tick = 64;

// One sub-block of mono input and stereo output, zero-initialised so unwritten samples read as
// silence.
struct Block
{
    float in[tick] {}, left[tick] {}, right[tick] {};
};

// Largest absolute sample among the first n; 0 when n is 0.
float peakOf (const float* x, int n)
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace

TEST (ModeBank, EnergyEstimateMatchesTheTableReference)
{
    // At the reference settings the bank's own estimate must land on the table's reference level.
    for (const int plates : { 1, 4 })
    {
        const auto table = defaultTable (plates);
        const auto bank = preparedBank (*table);
        const double norm = table->norm;
        // sqrt(sweptEnergy) is an amplitude, so dividing by norm should give 1 within 2 %; nothing
        // changed since prepare, so gainEnergy must match it to about 1e-9 relative.
        EXPECT_NEAR (std::sqrt (bank->sweptEnergy()) / norm, 1.0, 0.02) << plates;
        EXPECT_NEAR (bank->gainEnergy(), bank->sweptEnergy(), 1e-9 * bank->sweptEnergy());
    }
}

TEST (ModeBank, SwapStartsSilentAndTheSweepBringsEveryModeIn)
{
    const auto first = defaultTable (1);
    const auto second = defaultTable (3); // four plates fill all 8192 slots, a whole number of ticks
    const int count = second->count;
    // A count that is not a multiple of refreshPerTick leaves a partial last tick, which the loop
    // checks.
    ASSERT_NE (count % ModeBank::refreshPerTick, 0);
    // Ceiling division: with 1000 modes at 64 per tick a sweep would take 16 ticks.
    const int sweepTicks = (count + ModeBank::refreshPerTick - 1) / ModeBank::refreshPerTick;

    auto bank = preparedBank (*first);
    bank->loadAndClear (*second);
    // loadAndClear seeds the estimate with norm squared, the reference, before any mode is
    // refreshed.
    EXPECT_EQ (bank->sweptEnergy(), static_cast<double> (second->norm) * second->norm);

    Block b;
    b.in[0] = 1.0f;
    // Until a controlStep refreshes them every mode is silenced, so even a unit impulse gives
    // exact zeros.
    bank->process (b.in, b.left, b.right, tick);
    EXPECT_EQ (peakOf (b.left, tick), 0.0f);
    EXPECT_EQ (peakOf (b.right, tick), 0.0f);

    const auto alive = [&bank, count] {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += ! isExactlyZero (bank->mode (i).a2); // a silenced mode's is set to zero
        return n;
    };
    for (int t = 1; t <= sweepTicks; ++t)
    {
        bank->controlStep();
        // Each tick brings refreshPerTick more modes in, until the partial last tick brings in the
        // rest.
        EXPECT_EQ (alive(), std::min (count, t * ModeBank::refreshPerTick)) << "tick " << t;
    }
    EXPECT_NEAR (std::sqrt (bank->sweptEnergy()) / second->norm, 1.0, 0.02);
}

TEST (ModeBank, GoesSilentWhenRungOutAndWakesOnTheNextTinySample)
{
    BandParams quick;
    quick.decay = 0.2f;
    const auto table = handTable ({ 110.0, 440.0, 1234.0, 3000.0, 7000.0 });
    auto bank = preparedBank (*table, quick);

    Block b;
    b.in[0] = 1.0f;
    bank->process (b.in, b.left, b.right, tick);
    ASSERT_GT (peakOf (b.left, tick), 0.0f);
    b.in[0] = 0.0f;

    // Silent exactly when the largest state fell below 1e-9; then the states are cleared.
    int ticks = 0;
    while (! bank->isSilent() && ticks < 5000)
    {
        float largest = 0.0f;
        for (int i = 0; i < table->count; ++i)
            largest = std::max ({ largest, std::abs (bank->mode (i).y1), std::abs (bank->mode (i).y2) });
        // The states are sampled before the step, because the step decides silence from them and
        // then clears them.
        bank->controlStep();
        EXPECT_EQ (bank->isSilent(), largest < 1e-9f) << "tick " << ticks;
        std::fill (std::begin (b.left), std::end (b.left), 0.0f);
        bank->process (b.in, b.left, b.right, tick);
        ++ticks;
    }
    ASSERT_TRUE (bank->isSilent());
    EXPECT_GT (ticks, 100); // a 0.2 s tail takes well over 100 ticks to fall by 180 dB
    for (int i = 0; i < table->count; ++i)
        EXPECT_EQ (bank->mode (i).y1, 0.0f);

    // Silent input adds nothing at all, not even zeros.
    std::fill (std::begin (b.left), std::end (b.left), 7.0f);
    bank->process (b.in, b.left, b.right, tick);
    EXPECT_EQ (peakOf (b.left, tick), 7.0f);
    EXPECT_EQ (*std::min_element (std::begin (b.left), std::end (b.left)), 7.0f);

    // A tiny sample late in the sub-block wakes the bank in that same sub-block.
    std::fill (std::begin (b.left), std::end (b.left), 0.0f);
    // Far below the 1e-9 silence threshold, yet any non-zero input wakes the bank.
    b.in[40] = 1e-20f;
    bank->process (b.in, b.left, b.right, tick);
    EXPECT_FALSE (bank->isSilent());
    // Output before index 40 stays exactly zero, so the bank wakes at that sample rather than at
    // the sub-block start.
    EXPECT_EQ (peakOf (b.left, 40), 0.0f);
    EXPECT_GT (peakOf (b.left + 40, tick - 40), 0.0f);
}

TEST (ModeBank, AModePushedPastNyquistGuardIsMutedAndRestartsFromRest)
{
    // 0.46 of the rate: near Nyquist but still inside the guard at rest.
    const auto table = handTable ({ 0.46 * rate, 1000.0 });
    auto bank = preparedBank (*table);
    Block b;
    b.in[0] = 1.0f;
    bank->process (b.in, b.left, b.right, tick);
    ASSERT_NE (bank->mode (0).y1, 0.0f);

    bank->setModulation (1.0f, 0.0f); // +5 %: 0.483 of the rate
    bank->controlStep();
    auto m = bank->mode (0);
    // Past the guard every coefficient and state of the mode is zeroed, so it neither rings nor
    // takes input.
    EXPECT_EQ (m.a1, 0.0f);
    EXPECT_EQ (m.a2, 0.0f);
    EXPECT_EQ (m.y1, 0.0f);
    EXPECT_EQ (m.y2, 0.0f);
    EXPECT_EQ (m.inputGain, 0.0f);
    EXPECT_NE (bank->mode (1).a2, 0.0f); // the other mode rings on

    bank->process (b.in, b.left, b.right, tick);
    EXPECT_EQ (bank->mode (0).y1, 0.0f);

    // Back inside the guard the coefficients return but the states stay zero, so the mode restarts
    // from rest, not from its old tail.
    bank->setModulation (0.0f, 0.0f);
    bank->controlStep();
    m = bank->mode (0);
    EXPECT_NE (m.a2, 0.0f);
    EXPECT_EQ (m.y1, 0.0f);
    EXPECT_EQ (m.y2, 0.0f);
    bank->process (b.in, b.left, b.right, tick);
    EXPECT_NE (bank->mode (0).y1, 0.0f);
}

TEST (ModeBank, LevelsAtZeroStopTheFeedButNotTheTail)
{
    const auto table = defaultTable (4);
    auto bank = preparedBank (*table);
    std::minstd_rand rng (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    Block b;
    for (int t = 0; t < 100; ++t)
    {
        bank->controlStep();
        for (auto& x : b.in)
            x = noise (rng);
        bank->process (b.in, b.left, b.right, tick);
    }
    const double gainEnergyBefore = bank->gainEnergy();

    BandParams muted;
    std::fill (std::begin (muted.level), std::end (muted.level), 0.0f);
    bank->setParams (muted);
    for (int t = 0; t < 600; ++t) // 0.8 s: sixteen glide time constants, many whole sweeps
    {
        bank->controlStep();
        bank->process (b.in, b.left, b.right, tick);
    }
    for (int i = 0; i < table->count; ++i)
        ASSERT_LE (std::abs (bank->mode (i).inputGain), 1e-6f * std::abs (table->modes[i].drive)) << i;
    EXPECT_LT (bank->sweptEnergy(), 1e-9 * gainEnergyBefore);
    EXPECT_NEAR (bank->gainEnergy(), gainEnergyBefore, 1e-3 * gainEnergyBefore);

    // The tail still rings with the noise still coming in.
    std::fill (std::begin (b.left), std::end (b.left), 0.0f);
    bank->process (b.in, b.left, b.right, tick);
    EXPECT_GT (peakOf (b.left, tick), 1e-3f);
}

TEST (ModeBank, VectorLoopMatchesPlainResonators)
{
    auto table = defaultTable (3);
    // Dropping one mode when the count is a multiple of four forces a tail outside the groups of
    // four.
    if (table->count % 4 == 0)
        --table->count; // leave a partial group of four
    auto bank = preparedBank (*table);
    const int count = bank->modeCount();
    ASSERT_NE (count % 4, 0);

    Block b;
    std::minstd_rand rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (auto& x : b.in)
        x = noise (rng);
    // Ringing up first gives non-zero states, so the comparison covers the feedback terms too.
    bank->process (b.in, b.left, b.right, tick); // ring up

    std::vector<ModeBank::ModeState> modes;
    for (int i = 0; i < count; ++i)
        modes.push_back (bank->mode (i));
    Block v;
    for (auto& x : v.in)
        x = noise (rng);
    bank->process (v.in, v.left, v.right, tick);

    for (int j = 0; j < tick; ++j)
    {
        double left = 0.0, right = 0.0, scale = 0.0;
        for (auto& m : modes)
        {
            // Reference two-pole step in double, y = a1·y1 + a2·y2 + gain·x, mixed through each
            // mode's pick weights.
            const double y = static_cast<double> (m.a1) * m.y1 + static_cast<double> (m.a2) * m.y2 + static_cast<double> (m.inputGain) * v.in[j];
            m.y2 = m.y1;
            m.y1 = static_cast<float> (y);
            left += m.pickLUse * y;
            right += m.pickRUse * y;
            scale += std::abs (m.pickLUse * y);
        }
        // The tolerance grows with the sum of absolute contributions, since float summation error
        // grows with it.
        ASSERT_NEAR (v.left[j], left, 1e-5 * scale + 1e-6) << j;
        ASSERT_NEAR (v.right[j], right, 1e-5 * scale + 1e-6) << j;
    }
}

TEST (ModeBank, AnEmptyTableIsSilentWithUnitGain)
{
    // A default table holds no modes.
    auto empty = std::make_unique<ModeTable>();
    auto bank = preparedBank (*empty);
    Block b;
    std::fill (std::begin (b.in), std::end (b.in), 0.5f);
    bank->controlStep();
    bank->process (b.in, b.left, b.right, tick);
    EXPECT_EQ (peakOf (b.left, tick), 0.0f);
    EXPECT_EQ (peakOf (b.right, tick), 0.0f);

    BankOutputGain gain;
    gain.setTable (empty->norm);
    gain.setTarget (bank->gainEnergy(), 1.0);
    // With an empty table both the base gain and the target stay at 1.
    EXPECT_EQ (gain.baseGain, 1.0f);
    EXPECT_EQ (gain.target, 1.0f);
}
