/*
 * Checks that the embedded font resources exist under their resource names and that each theme
 * font key resolves through VexoLookAndFeel to a typeface whose own name and style match, with an
 * unknown key falling back to Hanken Grotesk. Each family draws one word, and every pair of
 * drawings is compared pixel by pixel, so two keys that reach the same face would fail.
 * ScopedFontRouting is checked to make bare makeFont calls take the look-and-feel's family while
 * it is alive. It is also checked to give the default look-and-feel back when it ends. A slider's
 * narrow value box is checked to keep its label in the routed family.
 */
#include "VexoUiData.h"
#include "font_options.h"
#include "font_routing.h"
#include "theme_descriptor.h"
#include "ui_kit_test_support.h"
#include "vexo_look_and_feel.h"

#include <gtest/gtest.h>

using namespace vexo_ui;

namespace
{
// A word drawn in a font, black on white, for comparing shapes between families.
juce::Image wordIn (const juce::Font& font)
{
    // The 160 by 40 RGB image is cleared when it is made, and it uses the software image type so
    // drawing does not depend on a native image backend.
    juce::Image image (juce::Image::RGB, 160, 40, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (font);
    // The text mixes capitals, lowercase letters with descenders and a digit, so families that
    // differ in any of these shapes give different pixels.
    g.drawText ("Rag Wq 3", image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

// Counts the pixels whose channel distance is over 64, which ignores small antialiasing
// differences. Only the size of a is walked, so b must be at least as large.
int pixelsApart (const juce::Image& a, const juce::Image& b)
{
    int apart = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            apart += quelvane::testing::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 64 ? 1 : 0;
    return apart;
}

// key is the value set as the theme's fontFamily, and family is the name the parsed typeface
// reports. Failure messages below index this table in the same order as the drawn words.
const struct
{
    const char* key;
    const char* family; // as the font file names itself
} families[] { { "HankenGrotesk", "Hanken Grotesk" }, { "JosefinSans", "Josefin Sans" }, { "Orbitron", "Orbitron" }, { "Bitter", "Bitter" }, { "ChakraPetch", "Chakra Petch" }, { "EBGaramond", "EB Garamond" } };
} // namespace

TEST (EmbeddedFonts, ResourcesUnderTheirNames)
{
    // Each name is looked up in the generated resource table. The floor of 20000 bytes rejects an
    // empty or cut-short entry.
    for (const char* name : { "HankenGroteskVF_ttf", "JosefinSansVF_ttf", "OrbitronVF_ttf", "BitterVF_ttf",
                              "ChakraPetchRegular_ttf", "EBGaramondVF_ttf" })
    {
        int size = 0;
        EXPECT_NE (VexoUiData::getNamedResource (name, size), nullptr) << name;
        EXPECT_GT (size, 20000) << name;
    }
    // size starts at 1, so the check that a miss writes 0 cannot pass on the starting value.
    int size = 1;
    EXPECT_EQ (VexoUiData::getNamedResource ("NoSuchFont_ttf", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedFonts, EachThemeFamilyIsTheFamilyItClaims)
{
    std::vector<juce::Image> words;
    for (const auto& f : families)
    {
        // Each family gets a fresh look-and-feel built from the default theme, with only the font
        // key changed.
        auto theme = defaultTheme();
        theme.fontFamily = f.key;
        VexoLookAndFeel look (theme);
        for (const bool bold : { false, true })
        {
            // Both plain and bold are requested, and the style check shows that a bold request
            // reaches the Bold face rather than the regular one.
            const auto typeface = look.getTypefaceForFont (makeFont (14.0f, bold ? juce::Font::bold : juce::Font::plain));
            ASSERT_NE (typeface, nullptr) << f.key;
            EXPECT_EQ (typeface->getName(), f.family);
            EXPECT_EQ (typeface->getStyle(), bold ? "Bold" : "Regular") << f.key;
            // Asked again, the same parsed typeface comes back.
            EXPECT_EQ (look.getTypefaceForFont (makeFont (30.0f, bold ? juce::Font::bold : juce::Font::plain)), typeface);
        }
        // The word is laid out as glyphs in the theme font at 24. A non-empty bounding box shows
        // the face has outlines for those letters.
        const auto font = look.themeFont (24.0f);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "Quelvane", 0.0f, 0.0f);
        EXPECT_FALSE (glyphs.getBoundingBox (0, -1, true).isEmpty()) << f.key;
        // The words are pushed in table order, so words[a] belongs to families[a]. Each pair must
        // differ in more than 40 pixels past the distance threshold.
        words.push_back (wordIn (font));
    }
    // Every family draws the same word differently.
    for (size_t a = 0; a < words.size(); ++a)
        for (size_t b = a + 1; b < words.size(); ++b)
            EXPECT_GT (pixelsApart (words[a], words[b]), 40) << families[a].key << " vs " << families[b].key;
}

TEST (EmbeddedFonts, UnknownKeyFallsBackToHankenGrotesk)
{
    auto theme = defaultTheme();
    theme.fontFamily = "Comic";
    VexoLookAndFeel look (theme);
    // "Comic" is not a key, yet a typeface still comes back, and it is the Hanken Grotesk one.
    EXPECT_EQ (look.getTypefaceForFont (makeFont (12.0f))->getName(), "Hanken Grotesk");
    EXPECT_EQ (fontFamilyIndex ("ebgaramond"), 0); // keys match exactly

    // A theme change switches the family on the next request.
    look.setTheme (themeById ("neonGrid86"));
    // The change is made with setTheme on the same object, and no cache reset is called before the
    // new family is expected.
    EXPECT_EQ (look.getTypefaceForFont (makeFont (12.0f))->getName(), "Orbitron");
}

TEST (EmbeddedFonts, FrameworkWidgetsTakeTheRoutedFamily)
{
    VexoLookAndFeel look (themeById ("brasswork"));
    {
        // While routing is alive, a bare makeFont resolves through look, which here gives the
        // brasswork theme's EB Garamond.
        ScopedFontRouting routing (look);
        EXPECT_EQ (makeFont (15.0f).getTypefacePtr()->getName(), "EB Garamond");
        look.setTheme (themeById ("neonGrid86"));
        // Typefaces resolved under the old theme are cleared before the new family is expected
        // from the same routing.
        ScopedFontRouting::forgetCachedTypefaces();
        EXPECT_EQ (makeFont (15.0f).getTypefacePtr()->getName(), "Orbitron");
    }
    // Once routing has ended, look is no longer the default look-and-feel, and new fonts stop
    // resolving to its Orbitron family.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);
    EXPECT_NE (makeFont (15.0f).getTypefacePtr()->getName(), "Orbitron");
}

TEST (EmbeddedFonts, SqueezedValueTextKeepsTheFamily)
{
    // A slider's value box too narrow for its text squeezes the glyphs; they stay in the family.
    VexoLookAndFeel look (themeById ("brasswork"));
    // Routing is kept for the whole test so that the label inside the slider resolves its font
    // through look.
    ScopedFontRouting routing (look);
    juce::Component parent;
    parent.setLookAndFeel (&look);
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    // The 58 by 18 box is narrow for the value text with its " ms" suffix, so the label must
    // squeeze its text.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 18);
    slider.setRange (0.0, 250.0);
    slider.setTextValueSuffix (" ms");
    parent.addAndMakeVisible (slider);
    // The look-and-feel change is pushed down to the slider and its label before any sizing is
    // done.
    parent.sendLookAndFeelChange();
    parent.setSize (104, 80);
    slider.setBounds (parent.getLocalBounds());
    for (const double value : { 0.2, 250.0 })
    {
        slider.setValue (value, juce::dontSendNotification);
        // The value box is taken to be the slider's first child. A failed cast stops the test
        // instead of dereferencing null.
        auto* box = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getFont().getTypefacePtr()->getName(), "EB Garamond") << value;
        const auto image = quelvane::testing::renderComponent (parent, juce::Colours::black);
    }
    // Detaching here means no component still points at look when it is destroyed.
    parent.setLookAndFeel (nullptr);
}
