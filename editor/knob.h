#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quelvane
{

// The rotary control of every continuous parameter: a caption over a framework slider bound to the
// parameter. The owner reaches the slider for its tooltip, accessibility title and value callback.
class Knob : public juce::Component
{
public:
    // An ID the tree does not know gives a knob that turns but changes nothing.
    Knob (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, const juce::String& captionText,
          bool compact);
    ~Knob() override;

    void resized() override;

    juce::Slider slider;
    juce::Label caption;

private:
    const bool compact;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

} // namespace quelvane
