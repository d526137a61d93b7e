#include "contrast_audit.h"
#include "themed_backdrop.h"
#include "ui_kit_test_support.h"

#include <gtest/gtest.h>

using quelvane::testing::largestChannelDistance;

namespace
{

// Text, a stroke and a gradient in the theme's colours: what a backdrop holds, on an opaque fill.
struct Backdropped : juce::Component
{
    vexo_ui::ThemeDescriptor theme = vexo_ui::defaultTheme();
    vexo_ui::ThemedBackdrop backdrop;
    int draws = 0;

    void drawStill (juce::Graphics& g)
    {
        ++draws;
        g.fillAll (theme.surface);
        g.setGradientFill (juce::ColourGradient (theme.background, 0.0f, 0.0f, theme.accent, static_cast<float> (getWidth()), 0.0f, false));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (3.0f), 4.0f);
        g.setColour (theme.outline);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (3.5f), 4.0f, 1.0f);
        g.setColour (theme.backgroundText);
        g.setFont (juce::Font (11.0f));
        g.drawText ("OUTPUT 20k", 6, 4, 100, 14, juce::Justification::left, false);
    }

    void paint (juce::Graphics& g) override
    {
        backdrop.paint (g, getLocalBounds(), theme, [this] (juce::Graphics& b) { drawStill (b); });
    }
};

juce::Image render (juce::Component& c, float scale, juce::Point<float> offset = {})
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (scale * (offset.x + 160.0f)), juce::roundToInt (scale * (offset.y + 60.0f)), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (offset).scaled (scale));
    c.paintEntireComponent (g, true);
    return image;
}

} // namespace

// The kept pixels are the drawing itself at every scale a window uses, and they are drawn once per
// theme, size and scale.
TEST (ThemedBackdrop, KeptPixelsAreTheDrawingAndAreDrawnOncePerThemeSizeAndScale)
{
    Backdropped c;
    c.setBounds (0, 0, 160, 60);

    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        const int before = c.draws;
        const auto kept = render (c, scale);
        const auto again = render (c, scale);
        EXPECT_EQ (c.draws, before + 1) << scale; // the second paint blits
        juce::Image straight;
        {
            const vexo_ui::ThemedBackdrop::ScopedDirectDrawing direct;
            straight = render (c, scale);
        }
        EXPECT_EQ (largestChannelDistance (kept, straight), 0) << scale;
        EXPECT_EQ (largestChannelDistance (again, straight), 0) << scale;
    }

    // Another theme, then another size, each draw it again; the same theme once more does not.
    const auto first = render (c, 2.0f);
    const int before = c.draws;
    c.theme = vexo_ui::themeById ("brasswork");
    const auto brass = render (c, 2.0f);
    EXPECT_EQ (c.draws, before + 1);
    EXPECT_GT (largestChannelDistance (first, brass), 40);
    render (c, 2.0f);
    EXPECT_EQ (c.draws, before + 1);
    c.setSize (150, 60);
    render (c, 2.0f);
    EXPECT_EQ (c.draws, before + 2);
}

// A component that starts between two pixels (zoom 125 %) gets its kept pixels on the nearer whole
// pixel: as sharp as drawn, not resampled, and never more than half a pixel from the drawing.
TEST (ThemedBackdrop, BetweenPixelsTheKeptPixelsLandOnTheNearerOne)
{
    Backdropped c;
    c.setBounds (0, 0, 160, 60);
    const juce::Point<float> between { 0.4f, 0.4f }; // 0.5 pixels at 1.25
    const auto kept = render (c, 1.25f, between);
    const auto onGrid = render (c, 1.25f);
    // The same pixels, one pixel further on (0.5 rounds up): a blit of the same image.
    for (int y = 0; y + 1 < onGrid.getHeight() && y + 1 < kept.getHeight(); ++y)
        for (int x = 0; x + 1 < onGrid.getWidth() && x + 1 < kept.getWidth(); ++x)
            ASSERT_EQ (kept.getPixelAt (x + 1, y + 1), onGrid.getPixelAt (x, y)) << x << ", " << y;
}

// The contrast audit still finds the texts a backdrop draws, and judges them on the fill behind.
TEST (ThemedBackdrop, TheContrastAuditStillReadsItsTexts)
{
    Backdropped c;
    c.setBounds (0, 0, 160, 60);
    render (c, 1.0f); // keep its pixels first
    vexo_ui::contrast::Options options;
    const auto probes = vexo_ui::contrast::collectPaintedTextProbes (c, options);
    ASSERT_EQ (probes.size(), 1u);
    EXPECT_TRUE (probes[0].description.contains ("OUTPUT 20k")) << probes[0].description;
    const auto findings = vexo_ui::contrast::measure (c, probes, options);
    ASSERT_EQ (findings.size(), 1u);
    EXPECT_GT (findings[0].ratio, 1.0);
}
