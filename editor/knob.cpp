#include "knob.h"

#include "vexo_look_and_feel.h"

namespace quelvane
{

namespace
{
    // Only time and frequency units read well after the number; the "x" of the trims would not.
    juce::String valueSuffixFor (const juce::String& unit)
    {
        return unit == "s" || unit == "ms" || unit == "Hz" ? " " + unit : juce::String();
    }
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, const juce::String& captionText,
            bool isCompact)
    : compact (isCompact)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter != nullptr)
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, compact ? 50 : 58, compact ? 16 : 18);
    slider.setMouseDragSensitivity (180);
    slider.setTitle (captionText);
    slider.setDescription (captionText + " parameter");
    slider.setTooltip (captionText);
    if (parameter != nullptr)
        slider.setTextValueSuffix (valueSuffixFor (parameter->getLabel()));

    caption.setText (captionText.toUpperCase(), juce::dontSendNotification);
    caption.setFont (juce::Font (10.0f, juce::Font::bold));
    caption.setJustificationType (juce::Justification::centred);
    caption.setInterceptsMouseClicks (false, false);
    caption.setColour (juce::Label::textColourId, vexo_ui::themeFor (*this).textStrong);

    addAndMakeVisible (slider);
    addAndMakeVisible (caption);
}

Knob::~Knob() = default;

void Knob::resized()
{
    const int captionHeight = std::min (getHeight(), compact ? 13 : 15);
    caption.setBounds (0, 0, getWidth(), captionHeight);
    slider.setBounds (0, captionHeight, getWidth(), getHeight() - captionHeight);
}

} // namespace quelvane
