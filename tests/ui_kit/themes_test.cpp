/*
 * Checks the colour rules of the UI kit: the contrast ratio of a possibly translucent ink on its
 * background, the table of built-in themes and lookup by id, and how the look-and-feel turns a
 * theme into framework colour ids and derived colours such as the combo arrow, the switched-on
 * toggle fill and the ink on accent fills. Each test builds its own look and components. Those
 * that attach a look to a component detach it again before the test ends.
 */
#include "contrast.h"
#include "theme_descriptor.h"
#include "ui_kit_test_support.h"
#include "vexo_look_and_feel.h"

#include <gtest/gtest.h>

#include <set>

using namespace vexo_ui;

// By the WCAG formula (L1 + 0.05) / (L2 + 0.05), with the lighter luminance on top, white (L = 1)
// on black (L = 0) gives 1.05 / 0.05 = 21 in either argument order.
TEST (ContrastRatio, WcagValues)
{
    const juce::Colour white (0xffffffffu), black (0xff000000u);
    EXPECT_DOUBLE_EQ (contrast::ratio (white, black), 21.0);
    EXPECT_DOUBLE_EQ (contrast::ratio (black, white), 21.0);

    // A colour on itself gives exactly 1 at every luminance, from black through white to the theme
    // colours.
    for (const auto argb : { 0xff000000u, 0xffffffffu, 0xff7c6cffu, 0xff0b1622u, 0xffc9a24bu })
        EXPECT_DOUBLE_EQ (contrast::ratio (juce::Colour (argb), juce::Colour (argb)), 1.0) << std::hex << argb;

    // Opaque colours: the order does not matter.
    for (const auto& theme : builtInThemes())
        EXPECT_DOUBLE_EQ (contrast::ratio (theme.text, theme.surface), contrast::ratio (theme.surface, theme.text)) << theme.id;

    // A fully transparent ink leaves the background as it was.
    EXPECT_DOUBLE_EQ (contrast::ratio (juce::Colour (0x00ffffffu), black), 1.0);
}

// The ink is laid over the background with the framework's integer overlay before luminance is
// taken, so a translucent ink is judged as the colour it shows; the expected values are traced
// through that blend rather than a floating-point mix.
TEST (ContrastRatio, CompositesTheInkFirst)
{
    // Half-white (alpha 0x80) over black: each channel 0 + ((255 - 0) * 127 >> 8) = 128 by the
    // framework's overlay; L = ((128/255 + 0.055) / 1.055)^2.4 = 0.215861; (L + 0.05) / 0.05.
    EXPECT_NEAR (contrast::ratio (juce::Colour (0x80ffffffu), juce::Colour (0xff000000u)), 5.317210, 1e-5);
    // Half-red over blue: red 255 + ((0 - 255) * 127 >> 8) = 128, blue 0 + (255 * 127 >> 8) = 126.
    EXPECT_NEAR (contrast::ratio (juce::Colour (0x80ff0000u), juce::Colour (0xff0000ffu)), 1.101342, 1e-5);
    // On a background of alpha 0 the ink is taken as it is; the background's own alpha is ignored.
    EXPECT_DOUBLE_EQ (contrast::ratio (juce::Colour (0xffffffffu), juce::Colour (0x00000000u)), 21.0);
}

TEST (Themes, EightInOrderWithTheDefaultFirst)
{
    const auto& themes = builtInThemes();
    // The ids are the lookup keys, listed in table order; the default comes first.
    const char* ids[] { "vexoModern", "spaceAge66", "neonGrid86", "driftwood77", "nightwire", "brasswork", "vexoSteel", "vexoBronze" };
    ASSERT_EQ (themes.size(), std::size (ids));
    for (size_t i = 0; i < themes.size(); ++i)
        EXPECT_EQ (themes[i].id, ids[i]);
    // The default theme is the table's first entry itself, not a copy.
    EXPECT_EQ (&defaultTheme(), &themes.front());
    // A second call returns the same object, so references taken from the table point into one
    // shared table.
    EXPECT_EQ (&builtInThemes(), &themes); // built once

    // A few values from each column, so a slip in the table shows.
    EXPECT_EQ (themeById ("spaceAge66").name, "Space Age '66");
    // Each check reads a different column of the table: name, surface, knob style, font, a band
    // colour, water and background text.
    EXPECT_EQ (themeById ("vexoSteel").name, "Brushed Steel");
    EXPECT_EQ (themeById ("nightwire").surface.getARGB(), 0xff0b1622u);
    EXPECT_EQ (themeById ("brasswork").knobStyle, ThemeDescriptor::brass);
    EXPECT_EQ (themeById ("brasswork").fontFamily, "EBGaramond");
    EXPECT_EQ (themeById ("neonGrid86").bandColours[3].getARGB(), 0xff8cff5au);
    EXPECT_EQ (themeById ("vexoBronze").water.getARGB(), 0xff4e916bu);
    EXPECT_EQ (themeById ("driftwood77").backgroundText.getARGB(), 0xffefe4c8u);
}

// The id must match exactly and case counts; empty, display-name or unknown ids all fall back to
// the default theme, returned by reference.
TEST (Themes, LookupByIdOnly)
{
    EXPECT_EQ (themeById ("").id, "vexoModern");
    EXPECT_EQ (themeById ("VexoModern").id, "vexoModern"); // the display name is not an id
    EXPECT_EQ (themeById ("Nightwire").id, "vexoModern"); // case matters
    EXPECT_EQ (themeById ("nightwire").id, "nightwire");
    EXPECT_EQ (&themeById ("nosuch"), &defaultTheme());

    // A default-constructed descriptor leaves the colours checked here at juce::Colour(), which is
    // fully transparent black, its knob style at 0 and its font family at HankenGrotesk.
    const ThemeDescriptor fresh;
    EXPECT_EQ (fresh.background, juce::Colour());
    EXPECT_EQ (fresh.bandColours[2], juce::Colour());
    EXPECT_EQ (fresh.knobStyle, 0);
    EXPECT_EQ (fresh.fontFamily, "HankenGrotesk");
}

TEST (LookAndFeel, ColourIdsFollowTheTheme)
{
    const auto& t = themeById ("driftwood77");
    VexoLookAndFeel look (t);
    // Each framework colour id is paired with the theme field the look must set it from. The
    // slider text box background and outline are transparent, so whatever lies under the value
    // shows through.
    const std::pair<int, juce::Colour> expected[] {
        { juce::Slider::rotarySliderFillColourId, t.accent },
        { juce::Slider::rotarySliderOutlineColourId, t.knobTrack },
        { juce::Slider::thumbColourId, t.knobPointer },
        { juce::Slider::textBoxTextColourId, t.text },
        { juce::Slider::textBoxBackgroundColourId, juce::Colour() },
        { juce::Slider::textBoxOutlineColourId, juce::Colour() },
        { juce::Slider::textBoxHighlightColourId, t.accent },
        { juce::Label::textColourId, t.text },
        { juce::ComboBox::backgroundColourId, t.surface },
        { juce::ComboBox::textColourId, t.text },
        { juce::ComboBox::outlineColourId, t.outline },
        { juce::PopupMenu::backgroundColourId, t.surface },
        { juce::PopupMenu::textColourId, t.text },
        { juce::PopupMenu::highlightedBackgroundColourId, t.accent },
        { juce::PopupMenu::highlightedTextColourId, t.textStrong }, // white reads 3.6:1 on its orange
        { juce::PopupMenu::headerTextColourId, t.textStrong },
        { juce::TooltipWindow::backgroundColourId, t.surface },
        { juce::TooltipWindow::textColourId, t.textStrong },
        { juce::TooltipWindow::outlineColourId, t.outline },
    };
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (look.findColour (id), colour) << std::hex << id;

    // A new theme replaces every colour, and themeFor sees it through the parent chain.
    juce::Component parent, child;
    // The look is set on the parent only, so themeFor has to walk up from the child to reach it.
    parent.addChildComponent (child);
    parent.setLookAndFeel (&look);
    EXPECT_EQ (themeFor (child).id, "driftwood77");
    // setTheme changes the same look object in place, so a component already using it sees the new
    // colours without being reattached.
    look.setTheme (themeById ("nightwire"));
    EXPECT_EQ (look.findColour (juce::Label::textColourId), themeById ("nightwire").text);
    EXPECT_EQ (themeFor (child).id, "nightwire");
    parent.setLookAndFeel (nullptr);
    // With no look anywhere up the chain, themeFor returns the default theme itself, the same
    // address.
    EXPECT_EQ (&themeFor (child), &defaultTheme());
}

TEST (LookAndFeel, ComboArrowNeedsThreeToOneOnTheSurface)
{
    // ff00f0ff on ff0b1622 clears 3:1.
    VexoLookAndFeel look (themeById ("nightwire"));
    // Nightwire's own accent clears 3:1 on its surface, so the look keeps the accent for the
    // arrow.
    EXPECT_GE (contrast::ratio (themeById ("nightwire").accent, themeById ("nightwire").surface), 3.0);
    EXPECT_EQ (look.findColour (juce::ComboBox::arrowColourId), themeById ("nightwire").accent);

    auto faint = themeById ("nightwire");
    // brighter(0.1f) moves the surface only slightly, giving an accent sure to fall short of 3:1.
    // The ASSERT guards that premise so the arrow check after it means something.
    faint.accent = faint.surface.brighter (0.1f);
    ASSERT_LT (contrast::ratio (faint.accent, faint.surface), 3.0);
    look.setTheme (faint);
    EXPECT_EQ (look.findColour (juce::ComboBox::arrowColourId), faint.text);

    // Every built-in theme takes one or the other by the rule.
    for (const auto& theme : builtInThemes())
        EXPECT_EQ (comboArrowColour (theme), contrast::ratio (theme.accent, theme.surface) >= 3.0 ? theme.accent : theme.text)
            << theme.id;
}

TEST (LookAndFeel, SwitchedOnToggleIsDarkenedJustEnoughForWhiteText)
{
    for (const auto& theme : builtInThemes())
    {
        // The test rebuilds the chain of darker(0.08f) steps from the accent. If the fill lies on
        // that chain, the step just before it must still be under 5:1 with white.
        const auto fill = toggleOnFill (theme.accent);
        EXPECT_GE (contrast::ratio (juce::Colours::white, fill), 5.0) << theme.id;
        // The step before did not reach 5:1 (or there was none): darkened no more than needed.
        auto previous = theme.accent;
        while (previous != fill && previous.darker (0.08f) != fill)
            previous = previous.darker (0.08f);
        // If the accent already reads 5:1, then fill equals accent, no darkening happened, and
        // there is no earlier step to check.
        if (previous != fill)
        {
            EXPECT_LT (contrast::ratio (juce::Colours::white, previous), 5.0) << theme.id;
        }
    }
    // A light accent needs several steps; 24 is the most it takes.
    auto fill = juce::Colour (0xffffffffu);
    int steps = 0;
    // Starting from white, this counts darker(0.08f) steps until the colour equals white's fill.
    // The steps <= 24 bound ends the loop even if the chain never meets the fill, and the checks
    // after it require more than 5 steps and no more than 24.
    while (fill != toggleOnFill (juce::Colour (0xffffffffu)) && steps <= 24)
    {
        fill = fill.darker (0.08f);
        ++steps;
    }
    EXPECT_GT (steps, 5);
    EXPECT_LE (steps, 24);

    // And that fill is what the toggle paints, with its check box and text on top.
    const auto& modern = themeById ("vexoModern");
    VexoLookAndFeel look (modern);
    juce::ToggleButton toggle ("ON");
    toggle.setLookAndFeel (&look);
    toggle.setSize (120, 24);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = quelvane::testing::renderComponent (toggle, modern.background);
    // Point (100, 4) of the 120 x 24 button is taken as a place where only the fill shows, not the
    // check box or the text.
    EXPECT_EQ (on.getPixelAt (100, 4), toggleOnFill (modern.accent));
    toggle.setToggleState (false, juce::dontSendNotification);
    const auto off = quelvane::testing::renderComponent (toggle, modern.background);
    // Switched off, the same point shows the theme's surface instead of the darkened accent.
    EXPECT_EQ (off.getPixelAt (100, 4), modern.surface);
    toggle.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, MenuParentRules)
{
    VexoLookAndFeel look;
    juce::Component top, middle, target, otherParent;
    top.addAndMakeVisible (middle);
    middle.addAndMakeVisible (target);

    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
    // Given only a target, the menu goes into the target's top-level component, top, not its
    // direct parent, middle.
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&target)), &top);
    EXPECT_EQ (look.getParentComponentForMenuOptions (
                   juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (&otherParent)),
               &otherParent);
    // The flag on the target overrides even an explicit parent and yields nullptr, so the menu is
    // not placed inside any component.
    target.getProperties().set ("vexoUiDesktopMenu", true);
    EXPECT_EQ (look.getParentComponentForMenuOptions (
                   juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (&otherParent)),
               nullptr);
    // Setting the property to false, not only removing it, restores the usual rule.
    target.getProperties().set ("vexoUiDesktopMenu", false);
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&target)), &top);
}

// White on an accent fill where it reads 4.5:1; dark text on the light accents, which white fails.
TEST (LookAndFeel, InkOnAnAccentFillReads)
{
    // The flag says whether the ink on that theme's accent is white; the first five themes take a
    // dark ink.
    const std::pair<const char*, bool> themes[] { { "vexoModern", false }, { "spaceAge66", false }, { "neonGrid86", false }, { "driftwood77", false }, { "nightwire", false }, { "brasswork", true }, { "vexoSteel", true }, { "vexoBronze", true } };
    for (const auto& [id, white] : themes)
    {
        const auto& t = themeById (id);
        const auto ink = inkOnFill (t.accent, t);
        EXPECT_EQ (ink == juce::Colours::white, white) << id;
        EXPECT_GE (contrast::ratio (ink, t.accent), 4.5) << id;
        VexoLookAndFeel look (t);
        // The look uses the same rule for the text of a highlighted menu item.
        EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), ink) << id;
        // The menu header text sits on the surface, not the accent, and must read 4.5:1 there as
        // well.
        EXPECT_GE (contrast::ratio (look.findColour (juce::PopupMenu::headerTextColourId), t.surface), 4.5) << id;
    }
}
