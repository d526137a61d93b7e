#pragma once

#include "knob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace quelvane
{

// The card of the controls every plate shares: decay, air, gain, tilt, pre-delay, the wet low cut,
// the mix and the motion rates.
class GlobalPanel : public juce::Component
{
public:
    explicit GlobalPanel (juce::AudioProcessorValueTreeState& parameters);

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    std::array<std::unique_ptr<Knob>, 9> knobs;

private:
    juce::Label caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPanel)
};

} // namespace quelvane
