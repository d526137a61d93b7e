/*
 * Builds a knob: a caption label above a FineSlider bound to one parameter through an attachment,
 * with the value text box under the dial. fitValueTexts gives a whole row one value text height:
 * it measures each placed knob's widest text per unit height, asks value_text for a height all of
 * them can share, then has each knob size its text box for that height. The knobs must be laid out
 * first, since any with zero width are skipped.
 */
#include "knob.h"

#include "font_options.h"
#include "parameter_binding.h"
#include "value_text_fit.h"
#include "vexo_look_and_feel.h"

#include <functional>

namespace quelvane
{

namespace
{
    // Only time and frequency units read well after the number; the "x" of the trims would not.
    juce::String valueSuffixFor (const juce::String& unit)
    {
        // For example "ms" gives " ms" after the number, while "x" gives no suffix at all.
        return unit == "s" || unit == "ms" || unit == "Hz" ? " " + unit : juce::String();
    }
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, const juce::String& captionText,
            bool isCompact)
    : compact (isCompact)
{
    auto& parameter = bindControl (parameters, parameterId, slider);
    // No undo manager is passed, so slider changes made through this attachment go into none.
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider, nullptr);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, compact ? 50 : 58, compact ? 16 : 18);
    slider.setMouseDragSensitivity (180);
    slider.setTitle (captionText);
    slider.setDescription (captionText + " parameter");
    slider.setTooltip (captionText);
    slider.setTextValueSuffix (valueSuffixFor (parameter.getLabel()));

    caption.setText (captionText.toUpperCase(), juce::dontSendNotification);
    caption.setFont (vexo_ui::makeFont (10.0f, juce::Font::bold));
    caption.setJustificationType (juce::Justification::centred);
    caption.setInterceptsMouseClicks (false, false);
    caption.setColour (juce::Label::textColourId, vexo_ui::themeFor (*this).textStrong);

    addAndMakeVisible (slider);
    addAndMakeVisible (caption);
}

Knob::~Knob() = default;

float Knob::widestValueTextPerHeight()
{
    // Widths measured at a height of 100 and then divided give the width per unit of height, on
    // the premise that text width scales with font height.
    constexpr float measuringHeight = 100.0f;
    const auto font = vexo_ui::themeFont (*this, measuringHeight);
    // Every digit as wide as the widest one: the ends of the range then bound every value between.
    juce::juce_wchar widestDigit = '0';
    for (juce::juce_wchar d = '0'; d <= '9'; ++d)
        if (font.getStringWidthFloat (juce::String::charToString (d)) > font.getStringWidthFloat (juce::String::charToString (widestDigit)))
            widestDigit = d;
    float widest = 0.0f;
    // Only the two ends are measured, so a text that exists at one end only, such as a minus sign,
    // is still counted.
    for (const double value : { slider.getMinimum(), slider.getMaximum() })
    {
        auto text = slider.getTextFromValue (value);
        for (juce::juce_wchar d = '0'; d <= '9'; ++d)
            text = text.replaceCharacter (d, widestDigit);
        widest = std::max (widest, font.getStringWidthFloat (text));
    }
    // For example a widest text of 180 units at height 100 gives 1.8.
    return widest / measuringHeight;
}

void Knob::setValueTextHeight (float height, float widestPerHeight)
{
    const value_text::Room room { widestPerHeight, getWidth() };
    // Any other height at all: the text is fitted to the height it is given.
    const bool newHeight = ! slider.getProperties().contains ("valueTextHeight")
                           || ! std::equal_to<float>() (static_cast<float> (slider.getProperties()["valueTextHeight"]), height);
    slider.getProperties().set ("valueTextHeight", height);
    const int width = value_text::boxWidth (room, height);
    // The text box is rebuilt only when its width or its height changed, so a layout pass that
    // changes neither leaves it as it is.
    if (slider.getTextBoxWidth() != width)
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, width, compact ? 16 : 18); // makes a new box
    else if (newHeight)
        slider.sendLookAndFeelChange(); // the box is made again in the look's font at the new height
}

void fitValueTexts (const std::vector<Knob*>& row)
{
    std::vector<Knob*> placed;
    std::vector<value_text::Room> rooms;
    for (auto* knob : row)
        if (knob != nullptr && knob->getWidth() > 0)
        {
            placed.push_back (knob);
            rooms.push_back ({ knob->widestValueTextPerHeight(), knob->getWidth() });
        }
    // One height for every placed knob is what makes neighbours read alike.
    const float height = value_text::sharedHeight (rooms);
    for (size_t i = 0; i < placed.size(); ++i)
        placed[i]->setValueTextHeight (height, rooms[i].widthPerHeight);
}

void Knob::lookAndFeelChanged()
{
    caption.setColour (juce::Label::textColourId, vexo_ui::themeFor (*this).textStrong);
}

void Knob::resized()
{
    // The caption's height is capped by the knob's own, so a very short knob gives the slider zero
    // height rather than a negative one.
    const int captionHeight = std::min (getHeight(), compact ? 13 : 15);
    caption.setBounds (0, 0, getWidth(), captionHeight);
    slider.setBounds (0, captionHeight, getWidth(), getHeight() - captionHeight);
}

} // namespace quelvane
