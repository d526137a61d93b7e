#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvane
{

// The wet safety limiter's lamp: amber while the limiter acts, fading after.
class LimitLed : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    LimitLed();

    void paint (juce::Graphics&) override;

    // One tick of the window's timer: lit while the limiter's gain is below unity, fading after;
    // drawn again only when the brightness moved visibly.
    void follow (float limiterGain);

    float brightness = 0.0f; // 0 dark to 1 fully lit

    static constexpr juce::uint32 amber = 0xffd9a84e;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimitLed)
};

} // namespace quelvane
