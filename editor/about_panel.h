#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvane
{

// What the help button shows in a call-out: the product, its version, what it does and how to reach
// its makers.
class AboutPanel : public juce::Component
{
public:
    AboutPanel();

    static constexpr int width = 520;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    static const char* const description;

private:
    void refreshColours();
    // Tall enough for its texts in the current font and no taller, so no empty band shows at the foot.
    void fitToText();

    juce::Label productName, versionLine, descriptionText;
    juce::HyperlinkButton supportLink, webLink;
};

} // namespace quelvane
