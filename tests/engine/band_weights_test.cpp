/*
 * Tests how a mode frequency is shared among up to four plate bands split at three crossovers,
 * which range each band covers, and the material table lookup. bandWeights gives per-band weights
 * that the tests expect to be non-negative, to sum to 1 and to be nonzero on at most two adjacent
 * bands. weightedSum and bandDecayMultiplier then blend per-band levels and log decays with those
 * weights. The plate count is clamped to 1 to 4, and frequencies below 1 Hz count as 1 Hz.
 */
#include "band_weights.h"
#include "material_spec.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quelvane;

namespace
{
const float defaultXover[3] = { 250.0f, 1000.0f, 4000.0f };
}

TEST (BandWeights, EdgeCases)
{
    struct Case
    {
        float f;
        float xover[3];
        int plates;
        float w[4];
    };
    // Crossfades span a third of an octave either side of a crossover: 198.4251 is 250 / 2^(1/3)
    // and 314.98 is 250 * 2^(1/3), so those points are wholly one band, and 250 itself splits 0.5
    // and 0.5.
    const Case cases[] = {
        { 50.0f, { 250.0f, 1000.0f, 4000.0f }, 1, { 1, 0, 0, 0 } },
        { 10000.0f, { 250.0f, 1000.0f, 4000.0f }, 1, { 1, 0, 0, 0 } },
        { 250.0f, { 250.0f, 1000.0f, 4000.0f }, 0, { 1, 0, 0, 0 } }, // clamped to one plate
        { 250.0f, { 250.0f, 1000.0f, 4000.0f }, 2, { 0.5f, 0.5f, 0, 0 } },
        { 198.4251f, { 250.0f, 1000.0f, 4000.0f }, 2, { 1, 0, 0, 0 } },
        { 100.0f, { 250.0f, 1000.0f, 4000.0f }, 2, { 1, 0, 0, 0 } },
        { 314.98f, { 250.0f, 1000.0f, 4000.0f }, 2, { 0, 1, 0, 0 } },
        { 15000.0f, { 250.0f, 1000.0f, 4000.0f }, 2, { 0, 1, 0, 0 } },
        { 1000.0f, { 250.0f, 1000.0f, 4000.0f }, 4, { 0, 0.5f, 0.5f, 0 } },
        { 4000.0f, { 250.0f, 1000.0f, 4000.0f }, 4, { 0, 0, 0.5f, 0.5f } },
        { 20000.0f, { 250.0f, 1000.0f, 4000.0f }, 4, { 0, 0, 0, 1 } },
        { 20000.0f, { 250.0f, 1000.0f, 4000.0f }, 9, { 0, 0, 0, 1 } }, // clamped to four plates
        { 2000.0f, { 250.0f, 1000.0f, 4000.0f }, 3, { 0, 0, 1, 0 } }, // the top plate runs to 21 kHz
        { 0.5f, { 25.198421f, 1000.0f, 4000.0f }, 4, { 1, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto w = bandWeights (c.f, c.xover, c.plates);
        for (int b = 0; b < 4; ++b)
            EXPECT_NEAR (w.w[b], c.w[b], 1e-5f) << "f " << c.f << " plates " << c.plates << " band " << b;
    }
}

TEST (BandWeights, BelowOneHertzCountsAsOneHertz)
{
    // 25.198421 is 20 * 2^(1/3), so the first crossfade starts at 20 Hz and every tested input
    // falls wholly in band 0.
    const float lowXover[3] = { 25.198421f, 40.0f, 64.0f };
    for (const float f : { 0.5f, 0.0f, -3.0f })
    {
        const auto a = bandWeights (f, lowXover, 4);
        const auto b = bandWeights (1.0f, lowXover, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (a.w[k], b.w[k]);
    }
}

TEST (BandWeights, SumToOneWithAtMostTwoNeighboursActive)
{
    // In the second set, adjacent crossovers are two thirds of an octave apart, so their
    // crossfades meet without a gap; in the third set, the top crossfade ends at 15874.01 *
    // 2^(1/3) = 20 kHz.
    const float xovers[][3] = { { 250.0f, 1000.0f, 4000.0f }, { 25.198421f, 40.0f, 63.496f }, { 3937.0f, 6250.0f, 15874.01f } };
    for (const auto& x : xovers)
        for (int plates = 1; plates <= 4; ++plates)
            for (float f = 1.0f; f < 24000.0f; f *= 1.01f)
            {
                const auto w = bandWeights (f, x, plates);
                float sum = 0.0f;
                int first = -1, last = -1;
                for (int b = 0; b < 4; ++b)
                {
                    ASSERT_GE (w.w[b], 0.0f);
                    sum += w.w[b];
                    if (w.w[b] > 0.0f)
                    {
                        if (first < 0)
                            first = b;
                        last = b;
                    }
                    // Bands at or above the plate count must carry no weight.
                    if (b >= plates)
                        ASSERT_EQ (w.w[b], 0.0f);
                }
                ASSERT_NEAR (sum, 1.0f, 1e-6f) << f;
                // Nonzero weights may only sit on one band or two neighbours.
                ASSERT_LE (last - first, 1) << "f " << f << " plates " << plates;
            }
}

TEST (BandWeights, RangesReachAThirdOfAnOctavePastEachCrossover)
{
    struct Case
    {
        int band;
        int plates;
        double lo;
        double hi;
    };
    // Range ends are the crossfade edges, for example 1259.92 = 1000 * 2^(1/3) and 3174.80 = 4000
    // / 2^(1/3), with 20 Hz and 21 kHz at the outer ends.
    const Case cases[] = {
        { 0, 1, 20.0, 21000.0 },
        { 0, 2, 20.0, 314.980262 },
        { 1, 2, 198.425131, 21000.0 },
        { 1, 4, 198.425131, 1259.921050 },
        { 3, 4, 3174.802104, 21000.0 },
    };
    for (const auto& c : cases)
    {
        const auto r = bandRange (c.band, defaultXover, c.plates);
        EXPECT_NEAR (r.lo, c.lo, 1e-4) << c.band << "/" << c.plates;
        EXPECT_NEAR (r.hi, c.hi, 1e-4) << c.band << "/" << c.plates;
    }
}

TEST (BandWeights, LevelWaterAndDecayFollowTheWeights)
{
    // Muting band index 1 halves the feed of modes at both of its crossovers, not beyond them.
    const float level[4] = { 1.0f, 0.0f, 1.0f, 1.0f };
    // At 250 Hz the weights are 0.5 on bands 0 and 1, so 0.5 * 1 + 0.5 * 0 = 0.5.
    EXPECT_NEAR (weightedSum (bandWeights (250.0f, defaultXover, 4), level), 0.5f, 1e-5f);
    EXPECT_NEAR (weightedSum (bandWeights (1000.0f, defaultXover, 4), level), 0.5f, 1e-5f);
    // 150 Hz lies below 198.4 and 1300 Hz above 1259.9, so each sits wholly in a band at level 1;
    // 600 Hz lies wholly in the muted band.
    EXPECT_FLOAT_EQ (weightedSum (bandWeights (150.0f, defaultXover, 4), level), 1.0f);
    EXPECT_FLOAT_EQ (weightedSum (bandWeights (1300.0f, defaultXover, 4), level), 1.0f);
    EXPECT_FLOAT_EQ (weightedSum (bandWeights (600.0f, defaultXover, 4), level), 0.0f);

    // Half way between decays of 1 and 4 the geometric mean is 2.
    const float logDecay[4] = { 0.0f, std::log (4.0f), 0.0f, 0.0f };
    // Weights 0.5 and 0.5 give 0.5 * 0 + 0.5 * ln 4 = ln 2 in the log domain, which is 2 as a
    // multiplier.
    EXPECT_NEAR (bandDecayMultiplier (bandWeights (250.0f, defaultXover, 4), logDecay), 2.0, 1e-5);
    EXPECT_NEAR (bandDecayMultiplier (bandWeights (600.0f, defaultXover, 4), logDecay), 4.0, 1e-5);
}

// Indices below 0 return the first row and indices past 5 return the last, as the -4 and 17 cases
// show.
TEST (MaterialSpecTable, RowsAndClampedLookup)
{
    struct Case
    {
        int index;
        const char* name;
        float freq;
        float decay;
    };
    const Case cases[] = {
        { 0, "Steel", 1.0f, 1.0f },
        { 1, "Aluminum", 1.0f, 1.8f },
        { 2, "Titanium", 1.01f, 1.5f },
        { 3, "Brass", 0.68f, 0.45f },
        { 4, "Copper", 0.71f, 0.22f },
        { 5, "Bronze", 0.7f, 0.7f },
        { -4, "Steel", 1.0f, 1.0f },
        { 17, "Bronze", 0.7f, 0.7f },
    };
    for (const auto& c : cases)
    {
        const MaterialSpec& m = materialSpec (c.index);
        EXPECT_STREQ (m.name, c.name);
        EXPECT_EQ (m.frequencyFactor, c.freq);
        EXPECT_EQ (m.decayFactor, c.decay);
    }
    // Spot-checks one colour component each so the colour arrays stay pinned too.
    EXPECT_EQ (materialSpec (4).patinaColour[1], 0.55f);
    EXPECT_EQ (materialSpec (3).baseColour[0], 0.78f);
}
