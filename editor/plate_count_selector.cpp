/*
 * Shows the plate count choice as four segmented radio buttons beside a "PLATES" caption. A click
 * writes the choice index through a juce::ParameterAttachment as one complete gesture; the
 * attachment calls parameterChanged, which rounds the value, lights the matching button and passes
 * the count to onCountChanged.
 */
#include "plate_count_selector.h"

#include "parameter_binding.h"
#include "parameter_catalogue.h"
#include "readable_ink.h"
#include "vexo_look_and_feel.h"

#include <cmath>

namespace quelvane
{

PlateCountSelector::PlateCountSelector (juce::AudioProcessorValueTreeState& parameters, std::function<void (int)> callback)
    : onCountChanged (std::move (callback))
{
    // Throws before any button is built if the tree lacks the plate count parameter.
    auto& plates = parameterFor (parameters, param::plates.id());
    const char* const help = param::plates.row().help;
    setTooltip (help);
    setDescription (help);
    setTitle ("Active plate count");

    for (int i = 1; i <= 4; ++i)
    {
        auto& b = buttons[static_cast<size_t> (i - 1)];
        b.setButtonText (juce::String (i));
        b.setTitle (i == 1 ? juce::String ("Voice sound with 1 plate") : "Voice sound with " + juce::String (i) + " plates");
        b.setDescription (help);
        b.setTooltip (help);
        b.setRadioGroupId (radioGroup);
        b.setClickingTogglesState (true);
        b.getProperties().set (boundParameterProperty, param::plates.id());
        // Sends the choice index (0 for one plate), not the count.
        b.onClick = [this, i] {
            if (attachment != nullptr)
                attachment->setValueAsCompleteGesture (static_cast<float> (i - 1));
        };
        addAndMakeVisible (b);
    }

    // Made after the buttons because its callback sets their toggle states; sendInitialUpdate then
    // runs parameterChanged with the current value, so onCountChanged hears the count during
    // construction.
    attachment = std::make_unique<juce::ParameterAttachment> (plates, [this] (float v) { parameterChanged (v); });
    refreshColours();
    attachment->sendInitialUpdate();
}

PlateCountSelector::~PlateCountSelector() = default;

void PlateCountSelector::parameterChanged (float choiceIndex)
{
    // A value of 1.6 rounds to index 2, which lights the third button and reports 3 plates; a
    // non-finite value falls back to four plates.
    selected = std::isfinite (choiceIndex) ? std::clamp (static_cast<int> (std::lround (choiceIndex)), 0, 3) : 3;
    for (int i = 0; i < 4; ++i)
        buttons[static_cast<size_t> (i)].setToggleState (selected == i, juce::dontSendNotification);
    if (onCountChanged)
        onCountChanged (selected + 1);
}

void PlateCountSelector::refreshColours()
{
    const auto& theme = vexo_ui::themeFor (*this);
    for (auto& b : buttons)
    {
        b.setColour (juce::TextButton::buttonColourId, theme.surface);
        b.setColour (juce::TextButton::buttonOnColourId, theme.accent);
        b.setColour (juce::TextButton::textColourOffId, theme.text);
        // White, unless the accent is too light for it (Nightwire's cyan): judged on the fill the look
        // really draws for a selected button, the accent at 0.9 saturation.
        b.setColour (juce::TextButton::textColourOnId, vexo_ui::inkOnFill (theme.accent.withMultipliedSaturation (0.9f), theme));
    }
}

void PlateCountSelector::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    g.setColour (dimmedInk (theme.text, 0xd1, theme.surface));
    g.setFont (vexo_ui::themeFont (*this, 9.5f, true));
    g.drawText ("PLATES", juce::Rectangle<int> (0, 0, 41, getHeight()), juce::Justification::centredLeft, false);
}

void PlateCountSelector::resized()
{
    // With a width of 145, 102 units remain after the caption: the first three buttons get 25 each
    // and the last gets 27. Below 43 wide, every button is zero wide.
    const int captionWidth = std::min (getWidth(), 43);
    const int rest = getWidth() - captionWidth;
    const int quarter = rest / 4;
    int x = captionWidth;
    for (int i = 0; i < 4; ++i)
    {
        const int left = getWidth() - x;
        const int width = i < 3 ? std::min (quarter, left) : left;
        buttons[static_cast<size_t> (i)].setBounds (x, 0, width, getHeight());
        x += width;
    }
    using Edge = juce::Button::ConnectedEdgeFlags;
    // Marks only the inner edges as connected, so the look can draw the four as one strip.
    buttons[0].setConnectedEdges (Edge::ConnectedOnRight);
    buttons[1].setConnectedEdges (Edge::ConnectedOnLeft | Edge::ConnectedOnRight);
    buttons[2].setConnectedEdges (Edge::ConnectedOnLeft | Edge::ConnectedOnRight);
    buttons[3].setConnectedEdges (Edge::ConnectedOnLeft);
}

} // namespace quelvane
