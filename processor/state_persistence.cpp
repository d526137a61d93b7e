#include "state_persistence.h"

#include "parameter_ids.h"
#include "quelvane_processor.h"
#include "state_hardening.h"

namespace quelvane
{

namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };
    const juce::Identifier programAttribute { "quelvaneProgram" };
    const juce::Identifier programSelectedAttribute { "quelvaneProgramSelected" };
} // namespace

void convertRetiredDecaySlope (juce::ValueTree& state)
{
    juce::ValueTree decaySlope, air;
    for (const auto& child : state)
    {
        if (! child.hasType (paramType))
            continue;
        const auto id = child.getProperty (idProperty).toString();
        if (id == ids::retiredDecaySlope)
            decaySlope = child;
        else if (id == ids::air)
            air = child;
    }

    if (! decaySlope.isValid())
        return;

    if (! air.isValid())
    {
        const auto slope = static_cast<float> (static_cast<double> (decaySlope.getProperty (valueProperty, 0.5)));
        const float airValue = std::isfinite (slope) ? juce::jlimit (0.0f, 1.0f, (1.0f - slope) / 0.9f) : 0.5555556f;
        juce::ValueTree converted (paramType);
        converted.setProperty (idProperty, ids::air, nullptr);
        converted.setProperty (valueProperty, airValue, nullptr);
        state.appendChild (converted, nullptr);
    }
    state.removeChild (decaySlope, nullptr);
}

void QuelvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> xml;
    int program = 0;
    bool selected = false;
    {
        // The program is read with the parameters, so a state set meanwhile cannot lend its own.
        const juce::ScopedLock lock (stateLock);
        xml = parameters.copyState().createXml();
        program = currentProgram.load();
        selected = programSelected.load();
    }
    if (xml == nullptr)
        return;

    xml->setAttribute (programAttribute, program);
    xml->setAttribute (programSelectedAttribute, selected ? "1" : "0");
    copyXmlToBinary (*xml, destData);
}

void QuelvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = vexo_ui::sanitizeStateXml (data, sizeInBytes, maxStateBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    const int program = xml->getStringAttribute (programAttribute).getIntValue();
    const bool selectedFlag = xml->getStringAttribute (programSelectedAttribute).getIntValue() != 0;
    xml->removeAttribute (programAttribute);
    xml->removeAttribute (programSelectedAttribute);

    auto state = juce::ValueTree::fromXml (*xml);
    convertRetiredDecaySlope (state);
    const bool selectionValid = selectedFlag && program >= 0 && program < programCount;

    const juce::ScopedLock lock (stateLock);
    parameters.replaceState (state);
    currentProgram.store (selectionValid ? program : 0);
    programSelected.store (selectionValid);
}

} // namespace quelvane
