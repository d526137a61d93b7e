/*
 * Builds the global card: a caption and one knob per entry of knobParameters, placed in the global
 * panel's fixed layout boxes and painted as a themed card.
 */
#include "global_panel.h"

#include "editor_layout.h"
#include "layout_bounds.h"
#include "parameter_catalogue.h"
#include "section_label.h"
#include "vexo_look_and_feel.h"

namespace quelvane
{

namespace
{
    // The order here is the order of the layout's global knob slots, so the ninth entry gets the
    // wider last box; knobs[k] reads entry k, so there must be one entry per knob.
    const ParameterHandle knobParameters[] { param::decay, param::air, param::inGain, param::tilt, param::predelay,
                                             param::wetLoCut, param::mix, param::sloshRate, param::orbitRate };

} // namespace

GlobalPanel::GlobalPanel (juce::AudioProcessorValueTreeState& parameters)
{
    setUpSectionLabel (caption, "GLOBAL");
    addAndMakeVisible (caption);
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        const auto& row = knobParameters[k].row();
        knobs[k] = std::make_unique<Knob> (parameters, row.id, row.caption, false);
        knobs[k]->slider.setTooltip (row.help);
        addAndMakeVisible (*knobs[k]);
    }
}

void GlobalPanel::paint (juce::Graphics& g)
{
    vexo_ui::drawCard (g, vexo_ui::themeFor (*this), getLocalBounds(), layout::cardCorner);
}

void GlobalPanel::resized()
{
    // Layout boxes are in window units, so each is shifted into the panel's own coordinates.
    caption.setBounds (boundsIn (layout::globalPanel, layout::globalLabel));
    for (int k = 0; k < static_cast<int> (knobs.size()); ++k)
        knobs[static_cast<size_t> (k)]->setBounds (boundsIn (layout::globalPanel, layout::globalKnob (k)));
}

void GlobalPanel::lookAndFeelChanged()
{
    caption.setColour (juce::Label::textColourId, vexo_ui::themeFor (*this).text);
}

} // namespace quelvane
