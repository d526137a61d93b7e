#include "about_panel.h"

#include "readable_ink.h"
#include "vexo_look_and_feel.h"

namespace quelvane
{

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
    const char* const supportAddress = "support@vexoaudio.com";
    const char* const webAddress = "https://vexoaudio.com/quelvane";
} // namespace

AboutPanel::AboutPanel()
    : supportLink (supportAddress, juce::URL ("mailto:" + juce::String (supportAddress))),
      webLink (webAddress, juce::URL (webAddress))
{
    productName.setText ("Quelvane", juce::dontSendNotification);
    productName.setFont (juce::Font (24.0f, juce::Font::bold));
    versionLine.setText ("Multi-band physical-plate reverb   |   v" + juce::String (QUELVANE_VERSION_STRING),
                         juce::dontSendNotification);
    versionLine.setFont (juce::Font (12.0f));
    descriptionText.setText (description, juce::dontSendNotification);
    descriptionText.setFont (juce::Font (13.5f));
    descriptionText.setJustificationType (juce::Justification::topLeft);
    for (auto* label : { &productName, &versionLine, &descriptionText })
    {
        label->setBorderSize ({});
        addAndMakeVisible (*label);
    }

    supportLink.setTooltip ("Email Vexo Audio support with questions, bugs, or feature requests.");
    webLink.setTooltip ("Open the Quelvane website in your browser.");
    for (auto* link : { &supportLink, &webLink })
    {
        link->setFont (juce::Font (13.5f, juce::Font::bold), false, juce::Justification::centredLeft);
        addAndMakeVisible (*link);
    }
    setSize (width, height);
    refreshColours();
}

void AboutPanel::refreshColours()
{
    const auto& theme = vexo_ui::themeFor (*this);
    productName.setColour (juce::Label::textColourId, theme.textStrong);
    versionLine.setColour (juce::Label::textColourId, readableInk (theme, 0.3f));
    descriptionText.setColour (juce::Label::textColourId, theme.text);
    for (auto* link : { &supportLink, &webLink })
        link->setColour (juce::HyperlinkButton::textColourId, readableInk (theme, 0.35f));
}

void AboutPanel::lookAndFeelChanged()
{
    refreshColours();
}

void AboutPanel::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    g.fillAll (theme.surface);
    g.setColour (theme.outline);
    g.drawRect (getLocalBounds(), 1);
}

void AboutPanel::resized()
{
    const int x = 20, w = getWidth() - 40;
    int y = 14;
    const auto place = [&] (juce::Component& c, int h) {
        const int fitted = std::max (0, std::min (h, getHeight() - y));
        c.setBounds (x, y, w, fitted);
        y += fitted;
    };
    place (productName, 32);
    place (versionLine, 22);
    y += 10;
    place (descriptionText, 202);
    y += 6;
    place (supportLink, 24);
    place (webLink, 20);
}

} // namespace quelvane
