#include "crossover_divider.h"
#include "editor_test_support.h"
#include "exact_float.h"
#include "parameter_binding.h"
#include "parameter_catalogue.h"
#include "preset_bar.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
// The controls of the window that drive no parameter of their own: the about box, the update check,
// copying a metal, the link switch, the preset bar, undo and redo, and A/B compare. Anything else
// unbound would be a control that turns and changes nothing.
const std::set<std::string> unboundControls {
    "About Quelvane",
    "Apply metal to all plates",
    "Copy setting",
    "Link plate edits",
    "Redo",
    "Setting A",
    "Setting B",
    "Undo",
    "button Check for Updates",
    "preset bar",
};

std::string describe (const juce::Component& c)
{
    if (c.findParentComponentOfClass<vexo_ui::PresetBar>() != nullptr)
        return "preset bar";
    if (auto* button = dynamic_cast<const juce::Button*> (&c); button != nullptr && button->getTitle().isEmpty())
        return ("button " + button->getButtonText()).toStdString();
    const auto title = c.getTitle().isNotEmpty() ? c.getTitle() : c.getName().isNotEmpty() ? c.getName()
                                                                                           : c.getComponentID();
    return title.toStdString();
}

bool isControl (const juce::Component& c)
{
    return dynamic_cast<const juce::Slider*> (&c) != nullptr || dynamic_cast<const juce::Button*> (&c) != nullptr
           || dynamic_cast<const juce::ComboBox*> (&c) != nullptr || dynamic_cast<const CrossoverDivider*> (&c) != nullptr;
}

void collectControls (juce::Component& parent, std::vector<juce::Component::SafePointer<juce::Component>>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (isControl (*child))
            found.emplace_back (child);
        // A slider's own text box and a combo box's label are parts of it, not controls.
        if (dynamic_cast<juce::Slider*> (child) == nullptr && dynamic_cast<juce::ComboBox*> (child) == nullptr)
            collectControls (*child, found);
    }
}

// Moves the control as a user would and says whether the parameter's value changed.
bool movingChangesParameter (juce::Component& control, juce::RangedAudioParameter& parameter)
{
    const float before = parameter.getValue();
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        const double other = slider->getValue() > (slider->getMinimum() + slider->getMaximum()) / 2 ? slider->getMinimum() : slider->getMaximum();
        slider->setValue (other, juce::sendNotificationSync);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
    {
        if (button->getRadioGroupId() != 0 && button->getToggleState())
            return true; // choosing what is chosen changes nothing; its neighbours are moved instead
        button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
    }
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (&control))
    {
        combo->setSelectedItemIndex (combo->getSelectedItemIndex() == 0 ? combo->getNumItems() - 1 : 0, juce::sendNotificationSync);
    }
    else if (auto* divider = dynamic_cast<CrossoverDivider*> (&control))
    {
        divider->setFrequency (divider->shownFrequency > 1000.0f ? 300.0f : 3000.0f);
    }
    return ! exactlySame (parameter.getValue(), before); // moved at all
}
} // namespace

// Every slider, button, combo box and divider in the open window drives a parameter the plug-in
// has, and moving it moves that parameter; the few that drive none are named above.
TEST_F (WindowInPrivateHome, EveryControlInTheWindowDrivesAnExistingParameter)
{
    auto editor = open();
    std::vector<juce::Component::SafePointer<juce::Component>> controls;
    collectControls (*editor, controls);
    ASSERT_GT (controls.size(), 30u);

    std::set<std::string> bound, unbound;
    for (auto& control : controls)
    {
        if (control == nullptr)
            continue;
        const auto id = control->getProperties()[boundParameterProperty].toString();
        if (id.isEmpty())
        {
            unbound.insert (describe (*control));
            continue;
        }
        SCOPED_TRACE (describe (*control) + " -> " + id.toStdString());
        auto* parameter = processor->parameterTree().getParameter (id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NE (findParameter (id.toRawUTF8()), nullptr);
        EXPECT_TRUE (movingChangesParameter (*control, *parameter));
        bound.insert (id.toStdString());
    }
    EXPECT_EQ (unbound, unboundControls);

    // What the window offers: the focused band's knobs, every band's card, the global and sidechain
    // panels and the dividers.
    for (const auto handle : { param::mix, param::decay, param::air, param::inGain, param::tilt, param::predelay, param::wetLoCut,
                               param::sloshRate, param::orbitRate, param::plates, param::scOn, param::midiOn, param::scWhoop,
                               param::scSlosh, param::scFollow, param::scBloom, param::xover[0], param::xover[1], param::xover[2] })
        EXPECT_EQ (bound.count (handle.id()), 1u) << handle.id();
    for (int band = 0; band < bandCount; ++band)
        for (const auto field : { BandField::mute, BandField::solo, BandField::material })
            EXPECT_EQ (bound.count (bandParameterId (band, field)), 1u) << bandParameterId (band, field);
    for (const auto field : { BandField::size, BandField::stiffness, BandField::shape, BandField::decay, BandField::level,
                              BandField::water, BandField::orbit, BandField::whoop, BandField::drift })
        EXPECT_EQ (bound.count (bandParameterId (0, field)), 1u) << bandParameterId (0, field);
}
