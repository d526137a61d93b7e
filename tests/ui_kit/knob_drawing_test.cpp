/*
 * Checks that knobGeometry gives the right centre, size, radius and angle, and that segments and
 * brass ticks light by the rules tested here. Knobs are then rendered and their colours are
 * checked at points placed with the same geometry. distanceNear is the probe: it turns a radius
 * and an angle on the knob into a pixel and takes the best colour match in the 3 by 3 patch around
 * it. Style numbers 0 to 3 draw, and others leave the background untouched. The last test drives
 * real sliders with symmetric and from-zero ranges and checks whether the lit colour grows from
 * the centre or from the start.
 */
#include "knob_geometry.h"
#include "theme_descriptor.h"
#include "ui_kit_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vexo_ui;
using quelvane::testing::channelDistance;
using quelvane::testing::renderKnob;

namespace
{
// The framework's default rotary sweep, which the knobs keep.
constexpr float start = 1.2f * juce::MathConstants<float>::pi;
// Angles are radians clockwise from straight up, as the sin and minus cos in distanceNear show.
// The sweep spans 1.6 pi, and its middle, 2 pi, points straight up.
constexpr float end = 2.8f * juce::MathConstants<float>::pi;

// How close the pixels around a point on the knob come to a colour: lines a couple of pixels
// wide are antialiased, so the nearest of the 3 x 3 around the exact point is the one to judge.
int distanceNear (const juce::Image& image, const KnobGeometry& k, float radius, float angle, juce::Colour colour)
{
    // Image y runs downwards, so the cos term is subtracted. For example, angle 2 pi at radius 10
    // lands at (cx, cy - 10).
    const int px = juce::roundToInt (k.cx + radius * std::sin (angle));
    const int py = juce::roundToInt (k.cy - radius * std::cos (angle));
    // best starts at 255 and only falls, so the result is the lowest distance found in the patch.
    int best = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            best = std::min (best, channelDistance (image.getPixelAt (px + dx, py + dy), colour));
    return best;
}

KnobGeometry geometryOf (int size, float value)
{
    // The knob gets square bounds at the origin with the default sweep, which is how the render
    // tests here size their knobs.
    return knobGeometry (0, 0, size, size, value, start, end);
}
} // namespace

TEST (KnobGeometry, CentreRadiusAndAngle)
{
    struct Case
    {
        int x, y, w, h;
        float pos;
        float cx, cy, size, radius, angle;
    };
    // With 64 by 64, size is the smaller side less 4, so 60, and radius is 0.36 * 60 = 21.6. The
    // centre is x + w/2, y + h/2, giving 62 and 52 for the second case. The angle is start + pos *
    // (end - start), so 0.5 gives 2 pi. The 2-wide case expects x 2, the same as the 4-wide case.
    const Case cases[] {
        { 0, 0, 64, 64, 0.0f, 32.0f, 32.0f, 60.0f, 21.6f, start },
        { 10, 20, 104, 64, 0.5f, 62.0f, 52.0f, 60.0f, 21.6f, 2.0f * juce::MathConstants<float>::pi },
        { 0, 0, 4, 4, 1.0f, 2.0f, 2.0f, 0.0f, 0.0f, end }, // zero size: R = 0
        { 0, 0, 2, 80, 1.0f, 2.0f, 40.0f, 0.0f, 0.0f, end }, // sides below 4 count as 0
    };
    for (const auto& c : cases)
    {
        const auto k = knobGeometry (c.x, c.y, c.w, c.h, c.pos, start, end);
        EXPECT_FLOAT_EQ (k.cx, c.cx);
        EXPECT_FLOAT_EQ (k.cy, c.cy);
        EXPECT_FLOAT_EQ (k.size, c.size);
        EXPECT_NEAR (k.radius, c.radius, 1e-5f); // 0.36 * size
        EXPECT_FLOAT_EQ (k.angle, c.angle);
    }
}

// Segments and ticks are counted at both ends of the sweep. At the start no segment is lit, but
// tick 0 is, so brass shows its lowest tick even at zero.
TEST (KnobGeometry, SegmentsAndTicksLightByTheValue)
{
    int litAtStart = 0, litAtEnd = 0, ticksAtStart = 0, ticksAtEnd = 0;
    for (int i = 1; i <= knobSegments; ++i)
    {
        litAtStart += segmentLit (i, start, start, end) ? 1 : 0;
        litAtEnd += segmentLit (i, end, start, end) ? 1 : 0;
    }
    for (int t = 0; t < brassTicks; ++t)
    {
        ticksAtStart += brassTickLit (t, start, start, end) ? 1 : 0;
        ticksAtEnd += brassTickLit (t, end, start, end) ? 1 : 0;
    }
    EXPECT_EQ (litAtStart, 0);
    EXPECT_EQ (litAtEnd, knobSegments);
    EXPECT_TRUE (brassTickLit (0, start, start, end));
    EXPECT_EQ (ticksAtStart, 1);
    EXPECT_EQ (ticksAtEnd, brassTicks);
    // Half way: the eleventh segment's middle is past it, the twelfth's not yet.
    const float half = start + 0.5f * (end - start);
    EXPECT_TRUE (segmentLit (11, half, start, end));
    EXPECT_FALSE (segmentLit (12, half, start, end));
}

TEST (KnobDrawing, EveryStyleDrawsAtZeroAndNormalSize)
{
    const auto& theme = defaultTheme();
    // Styles -1 and 4 lie just outside 0 to 3, and sizes 0, 3 and 4 reach the zero-size geometry.
    for (int style = -1; style <= 4; ++style)
        for (const int size : { 0, 3, 4, 64 })
            for (const double value : { 0.0, 0.5, 1.0 })
                EXPECT_NO_THROW (renderKnob (theme, style, value, size, size)) << style << " " << size;

    // Outside 0-3 nothing is drawn.
    const auto blank = renderKnob (theme, 7, 0.5);
    for (int y = 0; y < blank.getHeight(); ++y)
        for (int x = 0; x < blank.getWidth(); ++x)
            ASSERT_EQ (blank.getPixelAt (x, y), theme.background);
}

TEST (KnobDrawing, PointerLiesAlongTheValue)
{
    const auto& theme = defaultTheme(); // arc style: the pointer in knobPointer on the body
    for (const float value : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        const auto image = renderKnob (theme, ThemeDescriptor::arc, value, 96, 96);
        const auto k = geometryOf (96, value);
        // The body is 0.68 R, and the pointer is probed at 0.7 of that. The same radius on the
        // opposite side, at angle + pi, must be far from the pointer colour, so the pointer runs
        // one way from the centre rather than across it.
        const float body = 0.68f * k.radius;
        EXPECT_LE (distanceNear (image, k, 0.7f * body, k.angle, theme.knobPointer), 12) << value;
        EXPECT_GT (distanceNear (image, k, 0.7f * body, k.angle + juce::MathConstants<float>::pi, theme.knobPointer), 40)
            << value;
    }
}

TEST (KnobDrawing, SegmentedLightsNothingAtTheStart)
{
    const auto theme = themeById ("nightwire");
    for (const float value : { 0.0f, 1.0f })
    {
        const auto image = renderKnob (theme, ThemeDescriptor::segmented, value, 96, 96);
        const auto k = geometryOf (96, value);
        // s is the angular width of one segment. Each probe sits at a segment's middle, 2 pixels
        // outside R.
        const float s = (end - start) / knobSegments;
        for (int i = 1; i <= knobSegments; ++i)
        {
            const int distance = distanceNear (image, k, k.radius + 2.0f, start + (static_cast<float> (i) - 0.5f) * s, theme.accent);
            if (std::equal_to<float>() (value, 0.0f)) // the table's empty knob
                EXPECT_GT (distance, 60) << "segment " << i;
            else
                EXPECT_LE (distance, 12) << "segment " << i;
        }
    }
}

TEST (KnobDrawing, BrassLightsOnlyTheFirstTickAtTheStart)
{
    const auto theme = themeById ("brasswork");
    const auto image = renderKnob (theme, ThemeDescriptor::brass, 0.0, 96, 96);
    const auto k = geometryOf (96, 0.0f);
    // The expected lit colour is the tick colour at 75 percent alpha laid over the background.
    const auto litColour = theme.background.overlaidWith (juce::Colour (0xffd7b963u).withAlpha (0.75f));
    for (int tick = 0; tick < brassTicks; ++tick)
    {
        // Ticks are probed at 1.11 R plus 2.5 pixels, at each tick's brassTickAngle.
        const int distance = distanceNear (image, k, 1.11f * k.radius + 2.5f, brassTickAngle (tick, start, end), litColour);
        if (tick == 0)
            EXPECT_LE (distance, 24) << "tick " << tick;
        else
            EXPECT_GT (distance, 80) << "tick " << tick;
    }
}

TEST (KnobDrawing, GoldenImagePerStyle)
{
    const char* names[] { "knob-arc", "knob-cream", "knob-segmented", "knob-brass" };
    for (int style = 0; style < 4; ++style)
        EXPECT_TRUE (quelvane::testing::matchesGolden (renderKnob (defaultTheme(), style, 0.65, 72, 72), names[style]));
}

// A range symmetric around 0 draws its value from the centre in every style: at 0 nothing is lit, at
// either end the half on that side only. A range from 0 keeps its arc from the start.
TEST (KnobDrawing, BipolarRangeGrowsFromTheCentre)
{
    const auto theme = themeById ("nightwire");
    // Each render builds a real Slider on its own look-and-feel with the style overridden, so the
    // slider's range reaches the drawing. The look-and-feel is detached before look goes out of
    // scope.
    const auto render = [&theme] (int style, double minimum, double value) {
        auto t = theme;
        t.knobStyle = style;
        VexoLookAndFeel look (t);
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setLookAndFeel (&look);
        knob.setRange (minimum, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setSize (96, 96);
        auto image = quelvane::testing::renderComponent (knob, t.background);
        knob.setLookAndFeel (nullptr);
        return image;
    };
    // Where each style draws its value: the arc's radius as a share of R plus pixels.
    const std::pair<int, std::pair<float, float>> styles[] { { ThemeDescriptor::arc, { 0.95f, 0.0f } },
                                                             { ThemeDescriptor::cream, { 1.0f, 3.0f } },
                                                             { ThemeDescriptor::segmented, { 1.0f, 2.0f } } };
    // The probes at a quarter and three quarters of the sweep sit on either side of the centre
    // angle, 2 pi.
    const float quarterIn = start + 0.25f * (end - start), quarterFromEnd = start + 0.75f * (end - start);
    for (const auto& [style, place] : styles)
    {
        const auto radiusOf = [place = place] (const KnobGeometry& k) { return place.first * k.radius + place.second; };
        const auto flat = render (style, -1.0, 0.0);
        // Only the centre and R are read from this geometry, and neither depends on the value, so
        // one geometry serves every render.
        const auto k = geometryOf (96, 0.5f);
        EXPECT_GT (distanceNear (flat, k, radiusOf (k), quarterIn, theme.accent), 60) << "style " << style << ": flat lights the left";
        EXPECT_GT (distanceNear (flat, k, radiusOf (k), quarterFromEnd, theme.accent), 60) << "style " << style;

        const auto up = render (style, -1.0, 1.0);
        EXPECT_GT (distanceNear (up, k, radiusOf (k), quarterIn, theme.accent), 60) << "style " << style << ": +1 lights the left";
        EXPECT_LE (distanceNear (up, k, radiusOf (k), quarterFromEnd, theme.accent), 12) << "style " << style;

        const auto down = render (style, -1.0, -1.0);
        EXPECT_LE (distanceNear (down, k, radiusOf (k), quarterIn, theme.accent), 12) << "style " << style;
        EXPECT_GT (distanceNear (down, k, radiusOf (k), quarterFromEnd, theme.accent), 60) << "style " << style;

        // A range from 0, at value 0.5, must light the quarter probe, because its arc starts at
        // the start of the sweep.
        const auto unipolar = render (style, 0.0, 0.5);
        EXPECT_LE (distanceNear (unipolar, k, radiusOf (k), quarterIn, theme.accent), 12) << "style " << style;
    }
    EXPECT_TRUE (isBipolar (-1.0, 1.0));
    EXPECT_FALSE (isBipolar (0.0, 1.0));
    // The range -1 to 2 is not symmetric about 0, so it does not count as bipolar.
    EXPECT_FALSE (isBipolar (-1.0, 2.0));
    // Brass: of its nine ticks, a flat bipolar knob lights the centre one only.
    for (int tick = 0; tick < brassTicks; ++tick)
        EXPECT_EQ (brassTickLit (tick, 0.5f * (start + end), start, end, 0.5f * (start + end)), tick == 4) << tick;
}
