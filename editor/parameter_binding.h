#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>

namespace quelvane
{

// Written on each control bound to a parameter, so the window can be walked and every control
// asked what it drives.
inline const juce::Identifier boundParameterProperty { "parameterId" };

// The tree's parameter with this ID. An ID the tree lacks is a mistake in the code: a control
// built on it would turn and change nothing, so this throws instead.
inline juce::RangedAudioParameter& parameterFor (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* parameter = tree.getParameter (id))
        return *parameter;
    throw std::invalid_argument ("no parameter \"" + id.toStdString() + "\"");
}

// As above, and marks the control as driving it.
inline juce::RangedAudioParameter& bindControl (juce::AudioProcessorValueTreeState& tree, const juce::String& id, juce::Component& control)
{
    auto& parameter = parameterFor (tree, id);
    control.getProperties().set (boundParameterProperty, id);
    return parameter;
}

} // namespace quelvane
