/*
 * Checks the pure plate geometry helpers against hand-worked numbers: fitting the plate into the
 * view and onto a card, picking one of four handles, mapping handle fractions to points, the slosh
 * blob, the rippled outline and grain, trim bar fractions, material and colour conversions, and
 * the seeded texture plan. Most tests run a table of cases through one function and report each
 * failure with its inputs. The tests share no state and can run in any order.
 */
#include "plate_geometry.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quelvane::plate;

namespace
{
// Each field may differ by 0.01 px, and the label names the failing row of a case table.
void expectRect (Rect actual, Rect expected, const std::string& what)
{
    EXPECT_NEAR (actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR (actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR (actual.w, expected.w, 0.01f) << what;
    EXPECT_NEAR (actual.h, expected.h, 0.01f) << what;
}

// Largest distance of an outline point outside the straight edges of its area.
float largestBulge (const std::vector<Point>& points, Rect area)
{
    // Starting at 0 means points on or inside the area count for nothing. A point 3 px above the
    // top edge gives area.y - p.y = 3.
    float bulge = 0.0f;
    for (const auto& p : points)
        bulge = std::max ({ bulge, area.x - p.x, p.x - area.right(), area.y - p.y, p.y - area.bottom() });
    return bulge;
}
} // namespace

TEST (PlateGeometry, ViewPlateScalesFitsAndCentres)
{
    struct Case
    {
        float width, height, size, shape;
        Rect expected;
    };
    // The expected rects are centred in the 556 x 224 view, so x = (556 - w) / 2 and y = (224 - h)
    // / 2. For example, the 200 x 200 square gives 178 and 12, leaving a 12 px margin above and
    // below.
    const Case cases[] {
        { 556.0f, 224.0f, 0.5f, 2.0f, { 112.0f, 29.0f, 332.0f, 166.0f } }, // height-bound
        { 556.0f, 224.0f, 1.0f, 1.0f, { 178.0f, 12.0f, 200.0f, 200.0f } },
        { 556.0f, 224.0f, 1.0f, 3.0f, { 12.0f, 23.333f, 532.0f, 177.333f } }, // width-bound
        { 556.0f, 224.0f, -1.0f, 2.0f, { 146.0f, 46.0f, 264.0f, 132.0f } }, // size below 0: factor 0.66
        { 556.0f, 224.0f, 0.5f, 9.0f, { 57.22f, 38.407f, 441.56f, 147.187f } }, // shape clamped to 3
        { 556.0f, 224.0f, 1.0f, 0.5f, { 178.0f, 12.0f, 200.0f, 200.0f } }, // shape clamped to 1
    };
    for (const auto& c : cases)
        expectRect (viewPlate (c.width, c.height, c.size, c.shape), c.expected,
                    std::to_string (c.size) + " " + std::to_string (c.shape));
    // A 20 x 20 view must produce an empty plate, not a negative or degenerate rect.
    EXPECT_TRUE (viewPlate (20.0f, 20.0f, 1.0f, 2.0f).isEmpty());
}

TEST (PlateGeometry, MiniatureFitsTheCardAroundItsCentre)
{
    // Every miniature is centred at half the card width and y 47. For example, 72.54 + 88.92 / 2 =
    // 117 = 234 / 2 and 24.77 + 44.46 / 2 = 47; the narrow card gives 13.72 + 16.28 = 30.
    expectRect (miniaturePlate (234.0f, 0.5f, 2.0f), { 72.54f, 24.77f, 88.92f, 44.46f }, "default");
    expectRect (miniaturePlate (234.0f, 1.0f, 3.0f), { 41.34f, 21.78f, 151.32f, 50.44f }, "large and long");
    expectRect (miniaturePlate (60.0f, 0.0f, 1.0f), { 13.72f, 30.72f, 32.56f, 32.56f }, "narrow card");
}

TEST (PlateGeometry, HitTestReachAndTies)
{
    struct Case
    {
        Point driver, left, right, water, pointer;
        PlateHandle expected;
        const char* what;
    };
    // Reach is 20 px inclusive, and a nearer handle wins. On an exact tie the cases show the
    // priority water, then right pickup, then left pickup, then driver: at x 110 the driver and
    // water are both 10 px away, and water wins.
    const Case cases[] {
        { { 100, 100 }, { 160, 100 }, { 240, 100 }, { 120, 100 }, { 110, 100 }, PlateHandle::Water, "water beats driver" },
        { { 100, 100 }, { 160, 100 }, { 240, 100 }, { 120, 100 }, { 104, 100 }, PlateHandle::Driver, "nearer wins" },
        { { 100, 100 }, { 160, 100 }, { 240, 100 }, { 300, 100 }, { 100, 79 }, PlateHandle::None, "21 px away" },
        { { 100, 100 }, { 160, 100 }, { 240, 100 }, { 300, 100 }, { 100, 80 }, PlateHandle::Driver, "20 px reaches" },
        { { 10, 10 }, { 190, 100 }, { 210, 100 }, { 300, 10 }, { 200, 100 }, PlateHandle::PickupRight, "right beats left" },
        { { 190, 100 }, { 210, 100 }, { 10, 10 }, { 300, 10 }, { 200, 100 }, PlateHandle::PickupLeft, "left beats driver" },
        { { 200, 100 }, { 200, 100 }, { 200, 100 }, { 200, 100 }, { 200, 100 }, PlateHandle::Water, "all on one spot" },
    };
    for (const auto& c : cases)
    {
        // This is the order in which hitTest expects the four centres: driver, left, right, water.
        const Point centres[4] { c.driver, c.left, c.right, c.water };
        EXPECT_EQ (hitTest (c.pointer, centres), c.expected) << c.what;
    }
}

TEST (PlateGeometry, HandleCentreAndDragPositionKeepOffTheEdges)
{
    const Rect plate { 78.0f, 12.0f, 400.0f, 200.0f };
    // Fractions map linearly onto the plate: 78 + 0.3 * 400 = 198 and 12 + 0.8 * 200 = 172.
    const Point centre = handleCentre (plate, 0.3f, 0.8f);
    EXPECT_FLOAT_EQ (centre.x, 198.0f);
    EXPECT_FLOAT_EQ (centre.y, 172.0f);

    // dragPosition inverts handleCentre and clamps each fraction to 0.05 to 0.95. For example, (80
    // - 78) / 400 = 0.005 becomes 0.05, and (211 - 12) / 200 = 0.995 becomes 0.95.
    const std::pair<Point, Point> cases[] {
        { { 198.0f, 172.0f }, { 0.3f, 0.8f } },
        { { -50.0f, -50.0f }, { 0.05f, 0.05f } },
        { { 1000.0f, 1000.0f }, { 0.95f, 0.95f } },
        { { 80.0f, 211.0f }, { 0.05f, 0.95f } },
    };
    for (const auto& [pointer, expected] : cases)
    {
        const Point p = dragPosition (plate, pointer);
        EXPECT_NEAR (p.x, expected.x, 1e-6f) << pointer.x;
        EXPECT_NEAR (p.y, expected.y, 1e-6f) << pointer.y;
    }
}

TEST (PlateGeometry, SloshPartnerAndBlob)
{
    // The partner always lies 0.18 from the pool. It is added while the result stays within 0.95
    // (0.76 gives 0.94) and subtracted otherwise (0.8 gives 0.62).
    const std::pair<float, float> partners[] { { 0.9f, 0.72f }, { 0.5f, 0.68f }, { 0.05f, 0.23f }, { 0.76f, 0.94f }, { 0.8f, 0.62f } };
    for (const auto& [pool, partner] : partners)
        EXPECT_NEAR (sloshPartner (pool), partner, 1e-6f) << pool;

    // The second argument interpolates from the pool (0) to the partner (1), so 0.5 + 0.5 * 0.18 =
    // 0.59. With -3, 0.9 + 3 * 0.18 = 1.44 is clamped to 0.95.
    EXPECT_NEAR (sloshBlobX (0.9f, 0.0f), 0.9f, 1e-6f);
    EXPECT_NEAR (sloshBlobX (0.9f, 1.0f), 0.72f, 1e-6f);
    EXPECT_NEAR (sloshBlobX (0.5f, 0.5f), 0.59f, 1e-6f);
    EXPECT_NEAR (sloshBlobX (0.9f, -3.0f), 0.95f, 1e-6f); // overshoot stays on the plate
}

TEST (PlateGeometry, OutlineIsStraightWhenStiffAndRipplesUpToTheAmplitude)
{
    const Rect area { 10.0f, 20.0f, 400.0f, 200.0f };
    // The three outlines differ only in stiffness, so any change in their bulge comes from the
    // ripple alone.
    const auto stiff = plateOutline (12, area, 1.0f, 3.0f, 50.0f);
    const auto half = plateOutline (12, area, 0.5f, 3.0f, 50.0f);
    const auto limp = plateOutline (12, area, 0.0f, 3.0f, 50.0f);

    // Corner radius 24; 7 waves of 12 samples across, 3 down; 10 points per corner and the start.
    ASSERT_EQ (stiff.size(), 1u + 2u * 84u + 2u * 36u + 40u);
    ASSERT_EQ (limp.size(), stiff.size());
    // The outline starts on the top edge, one corner radius in from the left: 10 + 24 = 34.
    EXPECT_NEAR (stiff.front().x, 34.0f, 1e-4f);
    EXPECT_NEAR (stiff.front().y, 20.0f, 1e-4f);
    EXPECT_NEAR (stiff.back().x, stiff.front().x, 1e-4f); // the last corner comes back to the start
    EXPECT_NEAR (stiff.back().y, stiff.front().y, 1e-4f);

    EXPECT_NEAR (largestBulge (stiff, area), 0.0f, 1e-4f);
    // The peak bulge is amplitude times (1 - stiffness): 3 * 0.5 = 1.5.
    EXPECT_NEAR (largestBulge (half, area), 1.5f, 1e-3f);
    EXPECT_NEAR (largestBulge (limp, area), 3.0f, 1e-3f);

    // The ripple fades out at the ends of an edge: the top edge's first sample barely moves.
    EXPECT_NEAR (limp[1].y, area.y, 0.05f);
    EXPECT_NEAR (limp[27].y, area.y - 3.0f, 1e-3f); // a crest, a quarter of the way along

    // A small thumbnail outline: one wave per edge, corner radius at its 3 px floor.
    const auto small = plateOutline (8, { 0.0f, 0.0f, 40.0f, 20.0f }, 0.0f, 0.4f, 24.0f);
    // One 8-sample wave per edge gives 8 points on each side, plus the start and 40 corner points.
    EXPECT_EQ (small.size(), 1u + 2u * 8u + 2u * 8u + 40u);
    // With the 3 px radius floor, the start sits 3 px in from x 0.
    EXPECT_NEAR (small.front().x, 3.0f, 1e-5f);
}

TEST (PlateGeometry, GrainIsStraightWhenStiff)
{
    // A stiff plate bends nowhere. Limp, the bend is 2.5 * sin(12 * 0.13); at stiffness 0.6 it
    // drops to 2.5 * 0.4 = 1.0.
    EXPECT_EQ (grainBend (123.0f, 1.0f), 0.0f);
    EXPECT_NEAR (grainBend (12.0f, 0.0f), std::sin (1.56f) * 2.5f, 1e-5f);
    EXPECT_NEAR (grainBend (12.0f, 0.6f), std::sin (1.56f) * 1.0f, 1e-5f);

    const Rect mini { 72.54f, 24.77f, 88.92f, 44.46f };
    for (const float stiffness : { 1.0f, 0.0f })
    {
        const auto rows = miniatureGrainRows (mini, stiffness);
        ASSERT_EQ (rows.size(), 8u); // top + 4, + 9, ... while above bottom - 3
        float bend = 0.0f;
        for (const auto& row : rows)
        {
            EXPECT_NEAR (row.front().x, mini.x + 3.0f, 1e-4f);
            EXPECT_NEAR (row.back().x, mini.right() - 3.0f, 1e-4f);
            EXPECT_EQ (row.back().y, row.front().y);
            for (const auto& p : row)
                bend = std::max (bend, std::abs (p.y - row.front().y));
        }
        // On the miniature, the bend reaches 2 px when limp and none when stiff.
        EXPECT_NEAR (bend, 2.0f * (1.0f - stiffness), 0.05f) << stiffness;
    }
    // A 9 px wide card leaves 3 px between the two 3 px insets.
    const auto tiny = miniatureGrainRows ({ 0.0f, 0.0f, 9.0f, 20.0f }, 0.0f);
    ASSERT_FALSE (tiny.empty());
    EXPECT_EQ (tiny.front().size(), 2u); // 3 px wide rows are straight lines
}

TEST (PlateGeometry, GlowAndTrimBars)
{
    // The glow is clamped at 1, and a negative first argument gives 0.
    EXPECT_NEAR (decayGlow (12.0f, 4.0f, 1.8f), 1.0f, 1e-5f);
    EXPECT_NEAR (decayGlow (3.0f, 1.0f, 1.0f), std::log (4.0f) / 4.470495f, 1e-5f);
    EXPECT_EQ (decayGlow (-1.0f, 1.0f, 1.0f), 0.0f);

    // The bar is logarithmic from 0.25 to 4, (log2 d + 2) / 4: 1 gives 0.5, 2 gives 0.75, and
    // values outside the range clamp. NaN gives 0.
    const std::pair<float, float> decays[] { { 0.2f, 0.0f }, { 0.25f, 0.0f }, { 1.0f, 0.5f }, { 2.0f, 0.75f }, { 4.0f, 1.0f }, { 9.0f, 1.0f }, { NAN, 0.0f } };
    for (const auto& [d, fraction] : decays)
        EXPECT_NEAR (decayBarFraction (d), fraction, 1e-6f) << d;
    // The level bar is level / 2, clamped to 0 to 1.
    const std::pair<float, float> levels[] { { 0.0f, 0.0f }, { 1.0f, 0.5f }, { 2.0f, 1.0f }, { 3.0f, 1.0f }, { -1.0f, 0.0f } };
    for (const auto& [level, fraction] : levels)
        EXPECT_NEAR (levelBarFraction (level), fraction, 1e-6f) << level;
}

TEST (PlateGeometry, MaterialIndexColourBytesAndHighlight)
{
    // The value is rounded to the nearest index and clamped to 0 to 5. Non-finite values give 0.
    const std::pair<float, int> indices[] { { 2.4f, 2 }, { 2.6f, 3 }, { -1.0f, 0 }, { 9.0f, 5 }, { NAN, 0 }, { INFINITY, 0 } };
    for (const auto& [value, index] : indices)
        EXPECT_EQ (materialIndex (value), index) << value;

    // The byte is value * 255 rounded and clamped: 0.62 * 255 = 158.1 gives 158, and 1.2 saturates
    // at 255.
    EXPECT_EQ (colourByte (0.6f), 153);
    EXPECT_EQ (colourByte (0.62f), 158);
    EXPECT_EQ (colourByte (1.2f), 255);
    EXPECT_EQ (colourByte (-0.1f), 0);

    // Steel, stiff: (1 - 0.35 * 0.58) * 0.095 * 0.42.
    EXPECT_NEAR (highlightStrength (0.58f, 0.42f, 1.0f), 0.0318003f, 1e-6f);
    // At the same metal and amount, a limp plate gets a weaker highlight than a stiff one.
    EXPECT_NEAR (highlightStrength (0.58f, 0.42f, 0.0f), 0.0234318f, 1e-6f);
}

TEST (PlateTexture, GeneratorIsTheFrameworksAndSeedsPerBand)
{
    for (int band = 0; band < 4; ++band)
    {
        // TextureRandom must draw the same 2000 floats as juce::Random from the same seed, so
        // textures match the framework's generator.
        TextureRandom ours (textureSeed (band));
        juce::Random theirs (textureSeed (band));
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (ours.nextFloat(), theirs.nextFloat()) << band << " draw " << i;
    }
    EXPECT_EQ (textureSeed (0), 1347174740);
    // Band seeds step by 7919 from band 0's seed.
    EXPECT_EQ (textureSeed (3), 1347174740 + 3 * 7919);
}

TEST (PlateTexture, PlanIsStablePerBandAndDiffersBetweenBands)
{
    // The speck count grows with area, from 80 for a 10 x 10 plate to 4500 for a 1000 x 1000 one.
    EXPECT_EQ (textureSpeckCount (10.0f, 10.0f), 80);
    EXPECT_EQ (textureSpeckCount (400.0f, 200.0f), 4400);
    EXPECT_EQ (textureSpeckCount (1000.0f, 1000.0f), 4500);
    // A zero-width plate gets no blotches.
    EXPECT_TRUE (texturePlan (0, 0.0f, 100.0f, 0.3f).blotches.empty());

    const auto a = texturePlan (1, 332.0f, 166.0f, 0.3f);
    const auto again = texturePlan (1, 332.0f, 166.0f, 0.3f);
    const auto other = texturePlan (2, 332.0f, 166.0f, 0.3f);
    // This plate size has 100 blotches, and the speck count agrees with textureSpeckCount.
    ASSERT_EQ (a.blotches.size(), 100u);
    ASSERT_EQ (a.specks.size(), static_cast<size_t> (textureSpeckCount (332.0f, 166.0f)));
    int differing = 0;
    for (size_t i = 0; i < a.blotches.size(); ++i)
    {
        EXPECT_EQ (a.blotches[i].x, again.blotches[i].x);
        EXPECT_EQ (a.blotches[i].radius, again.blotches[i].radius);
        differing += a.blotches[i].x != other.blotches[i].x ? 1 : 0;
    }
    // Bands 1 and 2 use different seeds, so nearly all blotch positions differ, while the same
    // band repeats exactly.
    EXPECT_GT (differing, 90);

    for (const auto& b : a.blotches)
    {
        // Radii span 0.035 to 0.175 of the plate height, and alphas span 0.025 to 0.365 scaled by
        // the 0.3 opacity.
        EXPECT_GE (b.radius, 0.035f * 166.0f - 1e-3f);
        EXPECT_LE (b.radius, 0.175f * 166.0f + 1e-3f);
        EXPECT_GE (b.alpha, 0.025f * 0.3f - 1e-6f);
        EXPECT_LE (b.alpha, 0.365f * 0.3f + 1e-6f);
    }
    // Blotches crowd darker towards the edges: the one nearest an edge is among the strongest.
    const auto edgeOf = [] (const TextureBlotch& b) { return std::min ({ b.x / 332.0f, 1.0f - b.x / 332.0f, b.y / 166.0f, 1.0f - b.y / 166.0f }); };
    const auto nearest = *std::min_element (a.blotches.begin(), a.blotches.end(),
                                            [&] (const auto& l, const auto& r) { return edgeOf (l) < edgeOf (r); });
    // The threshold is 0.25 * 0.3 = 0.075, which is in the upper part of the alpha range.
    EXPECT_GT (nearest.alpha, 0.25f * 0.3f);
    for (const auto& s : a.specks)
    {
        // Each speck is 0.65 as tall as it is wide, and its width lies in [0.3, 0.95).
        EXPECT_NEAR (s.height, 0.65f * s.width, 1e-6f);
        EXPECT_GE (s.width, 0.3f);
        EXPECT_LT (s.width, 0.95f);
    }
}
