/*
 * Builds the bottom card: two switches bound to the scOn and midiOn parameters, four knobs bound
 * to the sidechain parameters, the activity strip, the output analyzer, and a label that appears
 * when the sidechain is on but has no input. The constructor binds and describes each control from
 * its parameter's row. It then runs lookAndFeelChanged() and refresh(), so fonts and enabled
 * states are right before the first timer call. refresh() polls the switch parameter, the bus
 * connection and the published drive values, and touches components only when something they show
 * changes. resized() places everything at fixed coordinates.
 */
#include "sidechain_panel.h"

#include "meter_scale.h"
#include "parameter_binding.h"
#include "parameter_catalogue.h"
#include "editor_layout.h"
#include "editor_link.h"
#include "vexo_look_and_feel.h"

#include <functional>

namespace quelvane
{

namespace
{
    // These are in the order of the knobs array, so knobs[i] takes the i-th handle; the
    // constructor loops over knobs.size(), which is four.
    const ParameterHandle knobParameters[] { param::scWhoop, param::scSlosh, param::scFollow, param::scBloom };

    std::unique_ptr<juce::ButtonParameterAttachment> attach (juce::AudioProcessorValueTreeState& parameters,
                                                             ParameterHandle switched, juce::ToggleButton& button)
    {
        return std::make_unique<juce::ButtonParameterAttachment> (bindControl (parameters, switched.id(), button), button, nullptr);
    }

    void setUpSwitch (juce::ToggleButton& button, ParameterHandle switched)
    {
        const auto& row = switched.row();
        button.setButtonText (juce::String (row.caption).toUpperCase());
        button.setTitle (row.name);
        button.setTooltip (row.help);
        // The host keeps its keyboard shortcuts after a click on the switch.
        button.setMouseClickGrabsKeyboardFocus (false);
    }
} // namespace

SidechainPanel::SidechainPanel (EditorLink& p) : analyzer (p), processor (p)
{
    setUpSwitch (sidechainSwitch, param::scOn);
    sidechainAttachment = attach (processor.parameterTree(), param::scOn, sidechainSwitch);
    setUpSwitch (midiSwitch, param::midiOn);
    midiAttachment = attach (processor.parameterTree(), param::midiOn, midiSwitch);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& row = knobParameters[i].row();
        knobs[i] = std::make_unique<Knob> (processor.parameterTree(), row.id, row.caption, false);
        knobs[i]->slider.setTitle (row.name);
        knobs[i]->slider.setTooltip (row.help);
    }

    missingInput.setText ("no sidechain input", juce::dontSendNotification);
    missingInput.setJustificationType (juce::Justification::centred);
    missingInput.setInterceptsMouseClicks (false, false);
    missingInput.setTooltip ("The sidechain is on, but no input reaches it: route a source to the plug-in's "
                             "sidechain in your host.");

    feedback.setTooltip ("Live plate motion the sidechain is driving: Whoop = pitch-bend, Water = slosh. Each stays "
                         "dark when its depth or effect is off.");
    analyzer.setComponentID ("outputAnalyzer");

    addAndMakeVisible (sidechainSwitch);
    addAndMakeVisible (midiSwitch);
    for (auto& knob : knobs)
        addAndMakeVisible (*knob);
    addAndMakeVisible (feedback);
    addAndMakeVisible (analyzer);
    // Added hidden: refresh() shows it only while the switch is on and no input is connected.
    addChildComponent (missingInput);
    lookAndFeelChanged();
    refresh();
}

SidechainPanel::~SidechainPanel() = default;

bool SidechainPanel::sidechainAvailable() const
{
    return processor.sidechainConnected();
}

void SidechainPanel::refresh()
{
    const auto* on = processor.parameterTree().getRawParameterValue (param::scOn.id());
    // A missing parameter reads as switched off; the raw value counts as on from 0.5.
    const bool switchedOn = on != nullptr && on->load() >= 0.5f;
    const bool available = sidechainAvailable();
    // The knobs act only when both hold; missingInput explains the one case where the switch is on
    // but the bus is not.
    const bool enabled = available && switchedOn;
    // Visibility and alpha are set only on a change, so a tick with nothing new repaints nothing.
    if (missingInput.isVisible() != (switchedOn && ! available))
        missingInput.setVisible (switchedOn && ! available);
    const float alpha = enabled ? 1.0f : 0.4f;
    for (auto& knob : knobs)
    {
        knob->setEnabled (enabled);
        if (! std::equal_to<float>() (knob->getAlpha(), alpha)) // exactly: only a change is drawn
            knob->setAlpha (alpha);
    }

    // Only the strip shows these, and only a change of them needs drawing.
    const float whoop = meter::unitRange (processor.motionFeedback().sidechainWhoopDrive.load (std::memory_order_relaxed));
    const float water = meter::unitRange (processor.motionFeedback().sidechainSloshDrive.load (std::memory_order_relaxed));
    const std::equal_to<float> same; // exactly: any new reading is a change to show
    if (! same (whoop, feedback.whoop) || ! same (water, feedback.water))
    {
        feedback.whoop = whoop;
        feedback.water = water;
        feedback.repaint();
    }
}

void SidechainPanel::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    vexo_ui::drawCard (g, theme, getLocalBounds(), layout::cardCorner);
    g.setColour (theme.text);
    g.setFont (vexo_ui::themeFont (*this, 10.5f, true));
    g.drawText ("SIDECHAIN", 12, 5, 150, 16, juce::Justification::centredLeft, true);
}

void SidechainPanel::lookAndFeelChanged()
{
    const auto& theme = vexo_ui::themeFor (*this);
    missingInput.setFont (vexo_ui::themeFont (*this, 10.5f, true));
    missingInput.setColour (juce::Label::textColourId, theme.text);
    // The four knobs' value texts are refitted together, as in resized().
    fitValueTexts ({ knobs[0].get(), knobs[1].get(), knobs[2].get(), knobs[3].get() });
}

void SidechainPanel::resized()
{
    sidechainSwitch.setBounds (12, 36, 132, 28);
    midiSwitch.setBounds (12, 66, 132, 28);
    for (int i = 0; i < static_cast<int> (knobs.size()); ++i)
        knobs[static_cast<size_t> (i)]->setBounds (152 + 106 * i, 20, 104, 80);
    fitValueTexts ({ knobs[0].get(), knobs[1].get(), knobs[2].get(), knobs[3].get() });
    analyzer.setBounds (592, 14, 372, 96);
    // The strip spans the card below the switches and knobs, whose rows end at y 100 or less.
    feedback.setBounds (12, 116, 964, 28);
    // Over the knobs' captions, where the reason for their grey belongs.
    missingInput.setBounds (152, 4, 424, 16);
}

} // namespace quelvane
