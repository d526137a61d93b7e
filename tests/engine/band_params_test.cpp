/*
 * Sets each kind of BandParams field out of range, to NaN or to an in-range value, and checks
 * clampBandParams. Factor fields floor at 0.01 and amounts at 0, water caps at 1, sloshRate 0
 * becomes 0.05 and orbitRate 9 becomes 6. In-range values, including a level of 1.7, pass
 * unchanged.
 */
#include "band_params.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quelvane;

TEST (BandParamsClamps, FactorsAmountsAndRates)
{
    BandParams p;
    p.metalFreq[0] = 0.0f;
    p.metalDecay[1] = NAN;
    p.bandDecay[2] = -1.0f;
    p.level[3] = -0.5f;
    p.level[0] = 1.7f;
    p.water[0] = 1.5f;
    p.orbit[1] = NAN;
    p.whoop[2] = -2.0f;
    p.drift[3] = 0.25f;
    p.sloshRate = 0.0f;
    p.orbitRate = 9.0f;
    p.decay = 0.2f;
    const BandParams c = clampBandParams (p);
    EXPECT_EQ (c.metalFreq[0], 0.01f);
    EXPECT_EQ (c.metalDecay[1], 0.01f);
    EXPECT_EQ (c.bandDecay[2], 0.01f);
    EXPECT_EQ (c.level[3], 0.0f);
    EXPECT_EQ (c.level[0], 1.7f);
    EXPECT_EQ (c.water[0], 1.0f);
    EXPECT_EQ (c.orbit[1], 0.0f);
    EXPECT_EQ (c.whoop[2], 0.0f);
    EXPECT_EQ (c.drift[3], 0.25f);
    EXPECT_EQ (c.sloshRate, 0.05f);
    EXPECT_EQ (c.orbitRate, 6.0f);
    EXPECT_EQ (c.decay, 0.2f);
}
