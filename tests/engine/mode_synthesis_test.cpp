#include "engine_test_support.h"
#include "exact_float.h"
#include "mode_bank.h"
#include "mode_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace quelvane
{
void PrintTo (const SynthesisTarget& target, std::ostream* os)
{
    *os << target.name;
}
} // namespace quelvane

namespace
{
constexpr double rate = 48000.0;
constexpr double unitRoundoff = 1.0 / 16777216.0; // 2^-24, float
constexpr double smallestDenormal = 1.4e-45;

double gamma (double operations) { return operations * unitRoundoff / (1.0 - operations * unitRoundoff); }

std::vector<SynthesisTarget> supportedTargets()
{
    SynthesisTarget t[16];
    const int n = supportedSynthesisTargets (t, 16);
    return { t, t + n };
}

std::unique_ptr<ModeTable> randomTable (int count, std::mt19937& rng)
{
    std::uniform_real_distribution<double> logFrequency (std::log (20.0), std::log (23000.0)); // some past the guard
    std::uniform_real_distribution<float> signedUnit (-1.0f, 1.0f);
    std::uniform_int_distribution<int> band (0, 5), index (1, 40), plates (1, 4);
    auto t = std::make_unique<ModeTable>();
    t->count = count;
    t->plates = plates (rng);
    for (int i = 0; i < count; ++i)
    {
        t->modes[i] = { static_cast<float> (std::exp (logFrequency (rng)) / 4.0), signedUnit (rng), signedUnit (rng), signedUnit (rng) };
        t->band[i] = static_cast<std::uint8_t> (band (rng));
        t->m[i] = static_cast<std::int16_t> (index (rng));
        t->n[i] = static_cast<std::int16_t> (index (rng));
    }
    return t;
}

BandParams randomParams (std::mt19937& rng)
{
    std::uniform_real_distribution<float> logDecay (std::log (0.1f), std::log (12.0f)), unit (0.0f, 1.0f);
    BandParams p;
    p.decay = std::exp (logDecay (rng));
    p.airFactor = 0.1f + 0.9f * unit (rng);
    for (int b = 0; b < maxBands; ++b)
    {
        p.bandDecay[b] = 0.25f + 3.75f * unit (rng);
        p.metalDecay[b] = 0.6f + 1.2f * unit (rng);
        p.level[b] = 2.0f * unit (rng);
    }
    return p;
}

// The straightforward per-sample loop over plain resonators, in double, from the bank's own
// coefficients. Beside it runs a first-order bound on how far any float evaluation of the same
// loop may stray:
// - one step of a mode in float (three products and two sums, fused or not) errs by at most
//   gamma(3) times the sum of the absolute terms, plus underflow;
// - an error made at step i reaches step k through the resonator's own impulse response h, so
//   the state error after k steps is at most (largest step error so far) x sum of |h(0..k)|;
// - a sum over the modes, kept in at least four lanes and reduced at the end, passes each term
//   through at most count / 4 + 8 roundings.
struct ReferenceBank
{
    struct Mode
    {
        double a1, a2, g, pl, pr;
        double y1 = 0.0, y2 = 0.0;
        double h1 = 1.0, h2 = 0.0, absImpulseSum = 1.0, largestStepError = 0.0;
        double stateBound() const { return largestStepError * absImpulseSum; }
    };
    std::vector<Mode> modes;

    explicit ReferenceBank (const ModeBank& bank)
    {
        for (int i = 0; i < bank.modeCount(); ++i)
        {
            const auto m = bank.mode (i);
            modes.push_back ({ m.a1, m.a2, m.inputGain, m.pickLUse, m.pickRUse });
        }
    }

    struct Sample
    {
        double left, right, leftBound, rightBound;
    };

    Sample step (float x)
    {
        const double sumDepth = gamma (static_cast<double> (modes.size()) / 4.0 + 8.0);
        Sample s {};
        double absLeft = 0.0, absRight = 0.0;
        for (auto& m : modes)
        {
            const double t1 = m.a1 * m.y1, t2 = m.a2 * m.y2, t3 = m.g * x;
            const double y = t1 + t2 + t3;
            m.y2 = m.y1;
            m.y1 = y;
            m.largestStepError = std::max (m.largestStepError, gamma (3.0) * (std::abs (t1) + std::abs (t2) + std::abs (t3)) + 3.0 * smallestDenormal);
            const double h = m.a1 * m.h1 + m.a2 * m.h2;
            m.h2 = m.h1;
            m.h1 = h;
            m.absImpulseSum += std::abs (m.h2);

            s.left += m.pl * y;
            s.right += m.pr * y;
            absLeft += std::abs (m.pl * y);
            absRight += std::abs (m.pr * y);
            s.leftBound += std::abs (m.pl) * m.stateBound();
            s.rightBound += std::abs (m.pr) * m.stateBound();
        }
        s.leftBound += sumDepth * absLeft + smallestDenormal * static_cast<double> (modes.size());
        s.rightBound += sumDepth * absRight + smallestDenormal * static_cast<double> (modes.size());
        return s;
    }
};

struct SynthesisCase
{
    int count;
    unsigned seed;
};

class EveryKernel : public ::testing::TestWithParam<SynthesisTarget>
{
};
} // namespace

TEST_P (EveryKernel, MatchesTheScalarReferenceApartFromSummationOrder)
{
    // Counts around every vector and group size up to the full bank; sub-blocks of uneven lengths.
    const SynthesisCase cases[] = { { 1, 1 }, { 3, 2 }, { 4, 3 }, { 17, 4 }, { 63, 5 }, { 64, 6 }, { 65, 7 }, { 200, 8 }, { 1000, 9 }, { 4097, 10 }, { maxModes, 11 } };
    const int subBlocks[] = { 64, 1, 37, 64, 63, 16 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("modes " + std::to_string (c.count));
        std::mt19937 rng (c.seed);
        const auto table = randomTable (c.count, rng);
        auto bank = preparedBank (*table, randomParams (rng));
        bank->useSynthesis (GetParam());
        ASSERT_EQ (bank->modeCount(), c.count);

        ReferenceBank reference (*bank);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        int sample = 0;
        for (const int n : subBlocks)
        {
            float in[64], left[64] = {}, right[64] = {};
            for (int j = 0; j < n; ++j)
                in[j] = j % 7 == 3 ? 0.0f : noise (rng);
            bank->process (in, left, right, n);
            for (int j = 0; j < n; ++j, ++sample)
            {
                const auto expected = reference.step (in[j]);
                ASSERT_NEAR (left[j], expected.left, expected.leftBound) << "sample " << sample;
                ASSERT_NEAR (right[j], expected.right, expected.rightBound) << "sample " << sample;
            }
        }
        // Every mode advanced exactly as far as the reference (none skipped, none run twice).
        for (int i = 0; i < c.count; ++i)
        {
            const auto& r = reference.modes[i];
            ASSERT_NEAR (bank->mode (i).y1, r.y1, r.stateBound()) << "mode " << i;
            ASSERT_NEAR (bank->mode (i).y2, r.y2, r.stateBound()) << "mode " << i;
        }
    }
}

// The refresh's exponentials, cosines and sines per kernel against the baseline's standard library
// calls: a few ulp apart in double, so the float coefficients differ by at most an ulp or two.
TEST_P (EveryKernel, RefreshMatchesTheBaselineWithinRounding)
{
    const auto targets = supportedTargets();
    const SynthesisTarget baseline = targets.back();
    std::mt19937 rng (21);
    const auto table = randomTable (maxModes, rng);
    BandParams params = randomParams (rng);
    for (int b = 0; b < maxBands; ++b)
    {
        params.water[b] = 0.6f;
        params.orbit[b] = 0.2f * static_cast<float> (b);
        params.drift[b] = 0.5f;
    }
    for (int i = 0; i < maxModes; i += 3)
        table->waterA[i] = table->waterB[i] = 0.5f;

    std::unique_ptr<ModeBank> banks[2];
    for (int k = 0; k < 2; ++k)
    {
        banks[k] = std::make_unique<ModeBank>();
        banks[k]->reset (rate);
        banks[k]->useSynthesis (k == 0 ? GetParam() : baseline);
        banks[k]->loadForPrepare (*table);
        banks[k]->setParams (params);
        banks[k]->setModulation (0.3f, 0.5f);
    }
    const auto close = [] (float a, float b, float scale) { return std::abs (a - b) <= 4.0f * 0x1p-24f * scale; };
    for (int t = 0; t <= 40; ++t)
    {
        for (int i = 0; i < maxModes; ++i)
        {
            const auto m = banks[0]->mode (i), r = banks[1]->mode (i);
            ASSERT_TRUE (close (m.a1, r.a1, 2.0f) && close (m.a2, r.a2, 1.0f) && close (m.pickLTarget, r.pickLTarget, 1.0f)
                         && close (m.pickRTarget, r.pickRTarget, 1.0f) && close (m.pickLUse, r.pickLUse, 1.0f)
                         && close (m.pickRUse, r.pickRUse, 1.0f) && exactlySame (m.inputGain, r.inputGain))
                << "tick " << t << " mode " << i << ": a1 " << m.a1 << " / " << r.a1 << ", a2 " << m.a2 << " / " << r.a2;
        }
        EXPECT_NEAR (banks[0]->sweptEnergy(), banks[1]->sweptEnergy(), 1e-5 * banks[1]->sweptEnergy()) << "tick " << t;
        banks[0]->controlStep();
        banks[1]->controlStep();
    }
}

INSTANTIATE_TEST_SUITE_P (ModeSynthesis, EveryKernel, ::testing::ValuesIn (supportedTargets()),
                          [] (const ::testing::TestParamInfo<SynthesisTarget>& info) {
                              std::string name;
                              for (const char* p = info.param.name; *p != '\0'; ++p)
                                  name += std::isalnum (static_cast<unsigned char> (*p)) ? *p : '_';
                              return name;
                          });

TEST (ModeSynthesis, BanksRunTheWidestKernelThisCpuHas)
{
    const auto targets = supportedTargets();
    ASSERT_FALSE (targets.empty());
    EXPECT_EQ (std::string (targets.back().name), "SSE2"); // the baseline is always there

    std::string expected = "SSE2";
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq")
        && __builtin_cpu_supports ("avx512bw"))
        expected = "AVX-512";
    else if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        expected = "AVX2+FMA";
#endif
    EXPECT_EQ (std::string (bestSynthesisTarget().name), expected);
    ModeBank bank;
    EXPECT_EQ (std::string (bank.synthesisTarget().name), expected);
}
