#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvane
{

// The sidechain panel's activity strip: how hard the sidechain drives the whoop and the water now.
// The panel writes both from the published values and repaints.
class SidechainFeedback : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    SidechainFeedback() = default;

    void paint (juce::Graphics&) override;

    float whoop = 0.0f; // 0 to 1
    float water = 0.0f; // 0 to 1

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidechainFeedback)
};

} // namespace quelvane
