/*
 * Builds a fixed-width panel with the product name, a version line, a multi-line description and
 * two link buttons, and makes its height fit the description. The constructor sets texts and
 * fonts, then calls refreshColours and fitToText. lookAndFeelChanged repeats both calls, because a
 * new skin can change colours and font metrics. fitToText and resized share the same row heights:
 * fitToText adds them up to choose the height, and resized stacks the children down in that order.
 * paint draws a background only when the panel is not hosted by a call-out box.
 */
#include "about_panel.h"

#include "font_options.h"
#include "readable_ink.h"
#include "vexo_look_and_feel.h"

namespace quelvane
{

// Shared and static, so fitToText measures exactly the text the label shows; every explicit
// newline starts a line in its count, and the text has ten.
const char* const AboutPanel::description =
    "Quelvane models up to four independent vibrating plates across the spectrum\n"
    "- as real resonators, so each part of the spectrum gets its own size,\n"
    "stiffness, shape, and placement. Drive audio into the plates and they ring\n"
    "in a dense, blooming reverb.\n"
    "\n"
    "Hover any control for a short note on what it does. Drag the corner to\n"
    "resize, or right-click an empty area to pick a zoom.\n"
    "\n"
    "Questions, bugs, feature requests, or trouble getting started? We would love\n"
    "to hear from you:";

namespace
{
    // left is the inset on both sides, so the text column is 520 - 2 * 20 = 480 pixels wide.
    constexpr int margin = 14, left = 20;
    // Row heights in pixels, in the order resized stacks them; fitToText adds up the same values,
    // so a change here moves both together.
    constexpr int nameHeight = 32, versionHeight = 22, gapAfterVersion = 10, gapAfterText = 6;
    constexpr int supportHeight = 24, webHeight = 20;

    const char* const supportAddress = "support@vexoaudio.com";
    const char* const webAddress = "https://vexoaudio.com/quelvane";
} // namespace

// Each link button gets its shown text and target together; the mail link's target adds the mailto
// scheme in front of the shown text.
AboutPanel::AboutPanel()
    : supportLink (supportAddress, juce::URL ("mailto:" + juce::String (supportAddress))),
      webLink (webAddress, juce::URL (webAddress))
{
    productName.setText ("Quelvane", juce::dontSendNotification);
    productName.setFont (vexo_ui::makeFont (24.0f, juce::Font::bold));
    versionLine.setText ("Multi-band physical-plate reverb   |   v" + juce::String (QUELVANE_VERSION_STRING),
                         juce::dontSendNotification);
    versionLine.setFont (vexo_ui::makeFont (12.0f));
    descriptionText.setText (description, juce::dontSendNotification);
    descriptionText.setFont (vexo_ui::makeFont (13.5f));
    descriptionText.setJustificationType (juce::Justification::topLeft);
    // A zero border lets the label's text use the full width that fitToText measured.
    for (auto* label : { &productName, &versionLine, &descriptionText })
    {
        label->setBorderSize ({});
        addAndMakeVisible (*label);
    }

    supportLink.setTooltip ("Email Vexo Audio support with questions, bugs, or feature requests.");
    webLink.setTooltip ("Open the Quelvane website in your browser.");
    for (auto* link : { &supportLink, &webLink })
    {
        // false keeps the font from shrinking to fit the button; left alignment lines the links up
        // with the labels at x = left.
        link->setFont (vexo_ui::makeFont (13.5f, juce::Font::bold), false, juce::Justification::centredLeft);
        addAndMakeVisible (*link);
    }
    refreshColours();
    fitToText();
}

void AboutPanel::fitToText()
{
    // Wraps the description at the label's own width of 480 pixels, so the glyph box reflects real
    // line breaks.
    juce::GlyphArrangement text;
    text.addJustifiedText (descriptionText.getFont(), description, 0.0f, 0.0f, static_cast<float> (width - 2 * left),
                           juce::Justification::left);
    // The label lays its lines out a font height apart, which can take more room than the glyphs.
    const auto lines = juce::StringArray::fromLines (description).size();
    const float lineHeight = descriptionText.getFont().getHeight();
    // Uses whichever is taller: the glyph box or the explicit line count times the font height. If
    // the font were 16 pixels high, the ten lines would need at least 160. ceil rounds up so the
    // last line is not cut off.
    const int textHeight = static_cast<int> (std::ceil (std::max (text.getBoundingBox (0, -1, true).getHeight(),
                                                                  static_cast<float> (lines) * lineHeight)));
    // The fixed rows add up to 14 + 32 + 22 + 10 + 6 + 24 + 20 + 14 = 142 pixels, so the height is
    // 142 plus the text height.
    setSize (width, margin + nameHeight + versionHeight + gapAfterVersion + textHeight + gapAfterText + supportHeight
                        + webHeight + margin);
}

void AboutPanel::refreshColours()
{
    const auto& theme = vexo_ui::themeFor (*this);
    productName.setColour (juce::Label::textColourId, theme.textStrong);
    // The version line and the links both use readableInk from the theme, with different amounts,
    // so they stay readable on any skin.
    versionLine.setColour (juce::Label::textColourId, readableInk (theme, 0.3f));
    descriptionText.setColour (juce::Label::textColourId, theme.text);
    for (auto* link : { &supportLink, &webLink })
        link->setColour (juce::HyperlinkButton::textColourId, readableInk (theme, 0.35f));
}

void AboutPanel::lookAndFeelChanged()
{
    refreshColours();
    fitToText(); // another skin, another font
}

void AboutPanel::paint (juce::Graphics& g)
{
    // Inside a call-out the bubble is the surface and its outline; alone, the panel draws its own.
    if (dynamic_cast<juce::CallOutBox*> (getParentComponent()) != nullptr)
        return;
    // Standalone, it fills with the theme surface and draws a 1-pixel outline around its bounds.
    const auto& theme = vexo_ui::themeFor (*this);
    g.fillAll (theme.surface);
    g.setColour (theme.outline);
    g.drawRect (getLocalBounds(), 1);
}

void AboutPanel::resized()
{
    const int x = left, w = getWidth() - 2 * left;
    int y = margin;
    // Each height is clamped to the space left, so a panel shorter than the fitted size shrinks
    // its last rows to zero rather than giving them negative heights.
    const auto place = [&] (juce::Component& c, int h) {
        const int fitted = std::max (0, std::min (h, getHeight() - y));
        c.setBounds (x, y, w, fitted);
        y += fitted;
    };
    place (productName, nameHeight);
    place (versionLine, versionHeight);
    y += gapAfterVersion;
    // The description takes whatever is left after the rows below it. At the fitted height of 142
    // + T, with y = 78 at this point, that comes to exactly T.
    place (descriptionText, getHeight() - y - gapAfterText - supportHeight - webHeight - margin);
    y += gapAfterText;
    place (supportLink, supportHeight);
    place (webLink, webHeight);
}

} // namespace quelvane
