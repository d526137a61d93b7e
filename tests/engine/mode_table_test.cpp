#include "band_weights.h"
#include "engine_test_support.h"
#include "exact_float.h"
#include "mode_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace quelvane;
using quelvane::testing::build;
using quelvane::testing::onePlate;

namespace
{
constexpr double pi = 3.14159265358979323846;

double frequencyOf (const ModeTable& t, int i) { return 4.0 * t.modes[i].quarterFreq; }

// Drive before thinning compensation: driver coupling, crossover weight and tilt.
double plainDrive (const ModeTable& t, const ModeTableRequest& r, int i)
{
    const BandGeometry& g = r.geometry[t.band[i]];
    const double f = frequencyOf (t, i);
    const double w = bandWeights (static_cast<float> (f), r.xover, r.plates).w[t.band[i]];
    return std::sin (pi * t.m[i] * g.driverX) * std::sin (pi * t.n[i] * g.driverY) * std::sqrt (w) * f / 1000.0;
}

// Membrane-or-plate eigenvalue bound, straight from the mode law.
double eigenvalueAt (double nu, double U, double V)
{
    const double r = nu / U;
    return V >= 1e-6 ? (std::sqrt ((1 - V) * (1 - V) + 4 * V * r * r) - (1 - V)) / (2 * V) : r * r;
}

double expectedModeCount (double U, double V, double a, double lo, double hi)
{
    const double g = pi * pi * (1 + 1 / (a * a));
    return a * (eigenvalueAt (hi, U, V) * g - std::max (eigenvalueAt (lo, U, V), 1.0) * g) / (4 * pi);
}
} // namespace

TEST (ModeTable, DefaultOnePlateKeepsTheLowestSeventyPercentWhole)
{
    const auto r = onePlate();
    const auto t = build (r);
    ASSERT_EQ (t->count, 8192);
    constexpr int kept = 5734;

    // Every mode follows the plate law within the jitter: f = 4 * lambda (stiffness 1, size 4).
    for (int i = 0; i < t->count; ++i)
    {
        const double lambda = (t->n[i] * t->n[i] + t->m[i] * t->m[i] / 4.0) / 1.25;
        ASSERT_NEAR (frequencyOf (*t, i) / (4.0 * lambda), 1.0, 0.00501) << i;
    }

    // Below the last kept mode nothing is missing: every pair the law puts clearly below it is there.
    const double fKept = frequencyOf (*t, kept - 1);
    std::set<std::pair<int, int>> low;
    for (int i = 0; i < kept; ++i)
        low.insert ({ t->m[i], t->n[i] });
    int expected = 0;
    for (int m = 1; m < 400; ++m)
        for (int n = 1; n < 400; ++n)
        {
            const double f = 4.0 * (n * n + m * m / 4.0) / 1.25;
            if (f * 0.995 >= 20.0 && f * 1.005 < fKept)
            {
                ++expected;
                EXPECT_TRUE (low.count ({ m, n })) << m << "," << n;
            }
        }
    EXPECT_GT (expected, 5600);

    // The kept modes carry their plain drive; the thinned rest all carry one compensation factor,
    // which says how many candidates they stand for (about Weyl's estimate of 10,300).
    double factor = 0.0;
    for (int i = 0; i < t->count; ++i)
    {
        const double plain = plainDrive (*t, r, i);
        if (std::abs (plain) < 1e-3)
            continue;
        const double ratio = t->modes[i].drive / plain;
        if (i < kept)
            ASSERT_NEAR (ratio, 1.0, 1e-4) << i;
        else if (isExactlyZero (factor)) // still unset
            factor = ratio;
        else
            ASSERT_NEAR (ratio, factor, 1e-4 * factor) << i;
    }
    const double candidates = kept + factor * factor * (8192 - kept);
    EXPECT_NEAR (candidates, expectedModeCount (4, 1, 2, 20, 21000), 300.0);
    EXPECT_GT (frequencyOf (*t, t->count - 1), 20000.0);
}

TEST (ModeTable, FourPlatesShareTheBudgetAndStayInTheirRanges)
{
    ModeTableRequest r;
    r.geometry[2].sizeScale = 2.0f;
    r.geometry[2].stiffness = 0.3f;
    r.geometry[3].shape = 1.0f;
    const auto t = build (r);
    ASSERT_LE (t->count, 8192);
    int perBand[4] = {};
    for (int i = 0; i < t->count; ++i)
    {
        const int b = t->band[i];
        ++perBand[b];
        const auto range = bandRange (b, r.xover, 4);
        ASSERT_GE (frequencyOf (*t, i), range.lo * 0.99999);
        ASSERT_LE (frequencyOf (*t, i), range.hi * 1.00001);
    }
    for (int b = 0; b < 4; ++b)
        EXPECT_GT (perBand[b], 0) << b;
    // The two small bands leave slots of their 2048 that the two large ones take: the table is full.
    EXPECT_LT (perBand[0] + perBand[1], 2048);
    EXPECT_EQ (t->count, 8192);

    // Band index 1 (about 520 modes) is not thinned: every drive is driver × sqrt(weight) × f / 1 kHz,
    // so its modes fade out at constant power across both crossovers.
    for (int i = 0; i < t->count; ++i)
        if (t->band[i] == 1)
            ASSERT_NEAR (t->modes[i].drive, plainDrive (*t, r, i), 1e-5) << i;
}

namespace
{
// One band as the table shows it. A thinned band keeps its lowest 70 % with their plain drive and
// the rest with one factor, from which the number of modes it was thinned from follows.
struct BandShare
{
    int modes = 0;
    bool thinned = false;
    double factor = 1.0, listed = 0.0;
};

BandShare shareOf (const ModeTable& t, const ModeTableRequest& r, int band)
{
    std::vector<double> ratios; // NaN where the driver sits on a node and the ratio says nothing
    for (int i = 0; i < t.count; ++i)
        if (t.band[i] == band)
        {
            const double plain = plainDrive (t, r, i);
            ratios.push_back (std::abs (plain) < 1e-3 ? std::nan ("") : t.modes[i].drive / plain);
        }
    BandShare s;
    s.modes = static_cast<int> (ratios.size());
    for (const double q : ratios)
        s.thinned = s.thinned || std::abs (q - 1.0) > 1e-4;
    const int whole = s.thinned ? static_cast<int> (std::floor (0.7 * s.modes)) : s.modes;
    for (int i = 0; i < s.modes; ++i)
    {
        if (std::isnan (ratios[i]))
            continue;
        if (i >= whole && exactlySame (s.factor, 1.0)) // still the starting value
            s.factor = ratios[i];
        EXPECT_NEAR (ratios[i], i < whole ? 1.0 : s.factor, 1e-4 * s.factor) << "band " << band << " mode " << i << " of " << s.modes;
    }
    s.listed = whole + s.factor * s.factor * (s.modes - whole);
    return s;
}
} // namespace

// Bands with fewer modes than their share of 8192 leave slots; the bands with more share them out
// in proportion to how many more each has, then keep 70 % of what they got whole and thin the rest.
// Bands that need no slot, or a band sampled at random, are left as they were.
TEST (ModeTable, SlotsLeftByShortBandsGoToTheBandsThatThin)
{
    struct Case
    {
        const char* name;
        ModeTableRequest request;
        int full; // expected table size, 0 when below 8192 / plates * plates
        int sampled; // band sampled at random, -1 when none
    };
    ModeTableRequest fourDefault;
    ModeTableRequest twoLarge; // bands 2 and 3 both have more than 2048 modes
    twoLarge.geometry[2].sizeScale = 2.0f;
    twoLarge.geometry[2].stiffness = 0.3f;
    twoLarge.geometry[3].shape = 1.0f;
    ModeTableRequest allLarge; // every band well over 2048 modes: nothing to pool
    allLarge.xover[0] = 2000.0f;
    allLarge.xover[1] = 5000.0f;
    allLarge.xover[2] = 10000.0f;
    for (auto& g : allLarge.geometry)
        g.sizeScale = 1.0f;
    ModeTableRequest roomForAll; // small plates: the top band keeps every mode it has
    for (auto& g : roomForAll.geometry)
        g.sizeScale = 7.0f;
    ModeTableRequest threeDefault;
    threeDefault.plates = 3;
    ModeTableRequest emptyLowBand; // band 0's fundamental lies above its range: all 4096 go up
    emptyLowBand.plates = 2;
    emptyLowBand.geometry[0].sizeScale = 400.0f;
    ModeTableRequest sampledTop; // band 3 too large to list: it keeps its 2048 whatever is spare
    sampledTop.geometry[3].sizeScale = 2.0f;
    sampledTop.geometry[3].stiffness = 0.0f;

    const Case cases[] = {
        { "four plates, default", fourDefault, 8192, -1 },
        { "two large bands", twoLarge, 8192, -1 },
        { "every band large", allLarge, 8192, -1 },
        { "room for every mode", roomForAll, 0, -1 },
        { "three plates", threeDefault, 8190, -1 },
        { "empty low band", emptyLowBand, 8192, -1 },
        { "sampled top band", sampledTop, 0, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ModeTableRequest& r = c.request;
        const auto t = build (r);
        const int share = 8192 / r.plates;
        if (c.full > 0)
            EXPECT_EQ (t->count, c.full);
        else
            EXPECT_LT (t->count, share * r.plates);

        BandShare bands[4];
        long long spare = 0, excess = 0;
        for (int b = 0; b < r.plates; ++b)
        {
            if (b == c.sampled)
            {
                // All of its modes carry the random path's factor: no slot was added to it.
                const auto range = bandRange (b, r.xover, r.plates);
                const BandGeometry& g = r.geometry[b];
                const double factor = std::sqrt (expectedModeCount (g.sizeScale, g.stiffness, g.shape, range.lo, range.hi) / share);
                int modes = 0;
                for (int i = 0; i < t->count; ++i)
                    if (t->band[i] == b && std::abs (plainDrive (*t, r, i)) >= 1e-3)
                        ASSERT_NEAR (t->modes[i].drive / plainDrive (*t, r, i), factor, 1e-4 * factor) << i;
                for (int i = 0; i < t->count; ++i)
                    modes += t->band[i] == b;
                EXPECT_EQ (modes, share);
                continue;
            }
            bands[b] = shareOf (*t, r, b);
            const BandShare& s = bands[b];
            if (s.thinned)
                ASSERT_NEAR (s.listed, std::round (s.listed), 0.05) << "band " << b;
            if (! s.thinned && s.modes < share)
                spare += share - s.modes;
            if (s.listed > share)
                excess += std::llround (s.listed) - share;
        }
        for (int b = 0; b < r.plates; ++b)
        {
            const BandShare& s = bands[b];
            if (b == c.sampled || s.listed <= share)
                continue;
            const double over = std::round (s.listed) - share;
            const double added = spare >= excess ? over : static_cast<double> (spare) * over / static_cast<double> (excess);
            EXPECT_NEAR (s.modes - share, added, 1.0) << "band " << b;
            EXPECT_EQ (s.thinned, spare < excess) << "band " << b;
        }
    }
}

TEST (ModeTable, HugePlatesAreSampledAtRandom)
{
    // Size 1 (scale 2) needs eigenvalues up to 1.1e8 as a membrane: too many modes to list.
    // Below a stiffness of 1e-6 the bounds come from the membrane inversion.
    struct Case
    {
        float stiffness;
    };
    const Case cases[] = { { 0.0f }, { 5e-7f }, { 2e-6f } };
    for (const auto& c : cases)
    {
        auto r = onePlate();
        r.geometry[0].sizeScale = 2.0f;
        r.geometry[0].stiffness = c.stiffness;
        const auto t = build (r);
        ASSERT_EQ (t->count, 8192) << c.stiffness;

        const double Y = expectedModeCount (2, c.stiffness, 2, 20, 21000);
        ASSERT_GT (Y, 60000.0);
        const double factor = std::sqrt (Y / 8192);
        int checked = 0;
        for (int i = 0; i < t->count; ++i)
        {
            const double plain = plainDrive (*t, r, i);
            if (std::abs (plain) < 1e-3)
                continue;
            ASSERT_NEAR (t->modes[i].drive / plain, factor, 1e-4 * factor) << "stiffness " << c.stiffness << " mode " << i;
            ++checked;
        }
        EXPECT_GT (checked, 7000);
    }
}

TEST (ModeTable, IdenticalRequestsGiveIdenticalTables)
{
    auto big = onePlate();
    big.geometry[0].sizeScale = 2.0f;
    big.geometry[0].stiffness = 0.0f;
    ModeTableRequest four;
    four.geometry[1].driverX = 0.31f;
    for (const auto& r : { onePlate(), four, big })
    {
        auto a = std::make_unique<ModeTable>();
        auto b = std::make_unique<ModeTable>();
        b->sequence = 41;
        ModeTableBuilder reused;
        ASSERT_TRUE (reused.build (r, *a));
        ASSERT_TRUE (reused.build (four, *b)); // a different build in between must leave no trace
        ASSERT_TRUE (reused.build (r, *b));
        EXPECT_EQ (a->sequence, 1);
        EXPECT_EQ (b->sequence, 43);
        b->sequence = a->sequence;
        EXPECT_EQ (std::memcmp (a.get(), b.get(), sizeof (ModeTable)), 0);
    }
}

TEST (ModeTable, FrequenciesAscendAndGainsAreFinite)
{
    ModeTableRequest twoPlates;
    twoPlates.plates = 2;
    twoPlates.geometry[1].shape = 3.0f;
    twoPlates.geometry[1].sizeScale = 8.0f;
    ModeTableRequest fourAtHighRate;
    fourAtHighRate.sampleRate = 96000.0;
    for (const auto& r : { onePlate(), twoPlates, fourAtHighRate })
    {
        const auto t = build (r);
        ASSERT_GT (t->count, 0);
        for (int i = 1; i < t->count; ++i)
            ASSERT_LE (t->modes[i - 1].quarterFreq, t->modes[i].quarterFreq) << i;
        for (int i = 0; i < t->count; ++i)
            ASSERT_TRUE (std::isfinite (t->modes[i].drive) && std::isfinite (t->modes[i].pickL) && std::isfinite (t->waterB[i]));
        EXPECT_TRUE (std::isfinite (t->norm));
        EXPECT_GT (t->norm, 0.0f);
        EXPECT_EQ (t->plates, r.plates);
    }
}

TEST (ModeTable, WaterPartnerShiftsBackPastTheEdge)
{
    struct Case
    {
        float waterX;
        double partnerX;
    };
    const Case cases[] = { { 0.5f, 0.68 }, { 0.77f, 0.95 }, { 0.8f, 0.62 }, { 0.95f, 0.77 } };
    for (const auto& c : cases)
    {
        auto r = onePlate();
        r.geometry[0].waterX = c.waterX;
        r.geometry[0].waterY = 0.3f;
        const auto t = build (r);
        for (int i = 0; i < t->count; i += 97)
        {
            const double y = std::sin (pi * t->n[i] * 0.3f);
            const double a = std::sin (pi * t->m[i] * c.waterX) * y;
            const double b = std::sin (pi * t->m[i] * c.partnerX) * y;
            ASSERT_NEAR (t->waterA[i], a * a, 1e-5) << c.waterX;
            ASSERT_NEAR (t->waterB[i], b * b, 1e-4) << c.waterX;
        }
    }
}

TEST (ModeTable, APlateWithoutEigenvaluesInRangeGivesAnEmptyTable)
{
    auto r = onePlate();
    r.geometry[0].sizeScale = 30000.0f; // the fundamental lies above 21 kHz
    const auto t = build (r);
    EXPECT_EQ (t->count, 0);
    EXPECT_EQ (t->norm, 1.0f);
}

TEST (ModeTable, DecayLaw)
{
    struct Case
    {
        double f, decay, band, metal, air, seconds;
    };
    const Case cases[] = {
        { 50.0, 3.0, 1.0, 1.0, 0.55, 3.0 * std::pow (10.0, 0.1) * 4e6 / (3.0 * std::pow (10.0, 0.1) + 4e6) },
        { 250.0, 3.0, 1.0, 1.0, 0.55, 3.0 * std::pow (4.0, 0.1) * 32000.0 / (3.0 * std::pow (4.0, 0.1) + 32000.0) },
        { 1000.0, 3.0, 1.0, 1.0, 0.55, 3.0 * 500.0 / 503.0 },
        { 10000.0, 3.0, 1.0, 1.0, 0.55, 3.0 * std::pow (0.1, 0.55) * 0.5 / (3.0 * std::pow (0.1, 0.55) + 0.5) },
        { 1000.0, 2.0, 4.0, 1.8, 0.1, 14.4 * 500.0 / 514.4 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (modeDecayTime (c.f, c.decay, c.band, c.metal, c.air), c.seconds, 1e-9 * c.seconds) << c.f;

    // The pole radius takes a mode down by 60 dB in the decay time.
    const double r = modePoleRadius (1.5, 48000.0);
    EXPECT_NEAR (std::pow (r, 1.5 * 48000.0), 1e-3, 1e-9);
    EXPECT_EQ (modePoleRadius (0.0, 48000.0), 0.0);
}

TEST (ModeTable, OnlyRealGeometryChangesAskForANewTable)
{
    const ModeGeometry base;
    struct Case
    {
        const char* what;
        void (*edit) (ModeGeometry&);
        bool changed;
    };
    const Case cases[] = {
        { "nothing", [] (ModeGeometry&) {}, false },
        { "tiny geometry move", [] (ModeGeometry& g) { g.geometry[3].waterY += 5e-5f; }, false },
        { "geometry move", [] (ModeGeometry& g) { g.geometry[3].waterY += 2e-4f; }, true },
        { "first float", [] (ModeGeometry& g) { g.geometry[0].sizeScale += 2e-4f; }, true },
        { "crossover", [] (ModeGeometry& g) { g.xover[1] = std::nextafter (g.xover[1], 2000.0f); }, true },
        { "plates", [] (ModeGeometry& g) { g.plates = 3; }, true },
    };
    for (const auto& c : cases)
    {
        ModeGeometry next = base;
        c.edit (next);
        EXPECT_EQ (geometryChanged (base, next), c.changed) << c.what;
    }

    // A metal, level, decay or motion change is not geometry.
    EngineSettings s;
    const ModeGeometry before = modeGeometryFrom (s);
    s.material[0] = 3;
    s.bandLevel[1] = 0.0f;
    s.decay = 9.0f;
    s.water[2] = s.orbit[2] = s.whoop[2] = s.drift[2] = 1.0f;
    EXPECT_FALSE (geometryChanged (before, modeGeometryFrom (s)));
}
