#pragma once

#include "font_options.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvane
{

// A card's caption: small bold capitals that let clicks through to the card.
inline void setUpSectionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (vexo_ui::makeFont (10.5f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
}

} // namespace quelvane
