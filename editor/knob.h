#pragma once

#include "fine_slider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace quelvane
{

// The rotary control of every continuous parameter: a caption over a framework slider bound to the
// parameter. The owner reaches the slider for its tooltip, accessibility title and value callback.
class Knob : public juce::Component
{
public:
    // Throws std::invalid_argument for an ID the tree does not know.
    Knob (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, const juce::String& captionText,
          bool compact);
    ~Knob() override;

    void resized() override;
    void lookAndFeelChanged() override;

    // The widest text the knob can show anywhere in its range, unit included, in its value font at a
    // height of one.
    float widestValueTextPerHeight();
    // The value text's height; its box is fitted to the widest text (as measured above).
    void setValueTextHeight (float height, float widestPerHeight);

    FineSlider slider;
    juce::Label caption;

private:
    const bool compact;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

// Gives a row of knobs one value text size at which every knob's widest text fits: no value is
// cut or squeezed, and neighbours read alike. Call once the knobs have their widths.
void fitValueTexts (const std::vector<Knob*>& row);

} // namespace quelvane
