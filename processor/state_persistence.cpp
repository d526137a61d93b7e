/*
 * Saves and restores the plug-in's whole state as XML: the parameter tree plus the current
 * program, whether it is selected, the user preset name, the modified flag and the A/B compare
 * element. getStateInformation takes a snapshot of all of these under stateLock, then writes them
 * as attributes on the root and one trailing child. setStateInformation strips them back out,
 * converts the retired decay slope, and applies everything under the same lock. PresetChoice
 * listens to every ranged parameter, so any change after set marks the sound as modified. Window
 * settings are properties of the parameter tree, so they travel in the same saved state.
 */
#include "state_persistence.h"

#include "parameter_catalogue.h"
#include "preset_store.h"
#include "quelvane_processor.h"
#include "state_hardening.h"
#include "state_names.h"

namespace quelvane
{

namespace
{
    using namespace state_names;

    // The setting A/B keeps waiting is no parameter: it leaves the tree (the first, should a state
    // carry several). One pass, as a hostile state may hold many thousands of children.
    std::unique_ptr<juce::XmlElement> takeCompareElement (juce::XmlElement& xml)
    {
        // Each child is detached without being deleted and is owned here; any compare element
        // after the first is destroyed when owned goes out of scope.
        std::unique_ptr<juce::XmlElement> compare;
        std::vector<std::unique_ptr<juce::XmlElement>> kept;
        while (auto* child = xml.getFirstChildElement())
        {
            xml.removeChildElement (child, false);
            std::unique_ptr<juce::XmlElement> owned (child);
            if (! child->hasTagName (compareElementName))
                kept.push_back (std::move (owned));
            else if (compare == nullptr)
                compare = std::move (owned);
        }
        // Prepending in reverse restores the original order: kept a, b, c gives c, then b c, then
        // a b c.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            xml.prependChildElement (it->release());
        return compare;
    }
} // namespace

// Registers by ID on each ranged parameter, so a change of any of them sets edited; the destructor
// removes exactly the same set.
PresetChoice::PresetChoice (juce::AudioProcessorValueTreeState& p) : parameters (p)
{
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.addParameterListener (ranged->paramID, this);
}

PresetChoice::~PresetChoice()
{
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.removeParameterListener (ranged->paramID, this);
}

juce::String PresetChoice::userPreset() const
{
    const juce::ScopedLock hold (lock);
    return name;
}

void PresetChoice::set (const juce::String& userPresetName, bool modifiedSince)
{
    const juce::ScopedLock hold (lock);
    name = userPresetName;
    edited.store (modifiedSince);
}

void PresetChoice::rename (const juce::String& userPresetName)
{
    const juce::ScopedLock hold (lock);
    // Leaves the edited flag as it is, unlike set.
    name = userPresetName;
}

void convertRetiredDecaySlope (juce::ValueTree& state)
{
    juce::ValueTree decaySlope, air;
    for (const auto& child : state)
    {
        if (! child.hasType (paramType))
            continue;
        const auto id = child.getProperty (idProperty).toString();
        // When an ID repeats, the last child carrying it is the one kept.
        if (id == retiredDecaySlopeId)
            decaySlope = child;
        else if (id == param::air.id())
            air = child;
    }

    if (! decaySlope.isValid())
        return;

    if (! air.isValid())
    {
        // A missing value reads as 0.5. The mapping inverts and rescales the slope: 0.1 gives 1.0,
        // 0.55 gives 0.5, 1.0 gives 0, and 0 gives 1.11, clamped to 1. A non-finite value falls
        // back to 0.5555556, which is what 0.5 converts to.
        const auto slope = static_cast<float> (static_cast<double> (decaySlope.getProperty (valueProperty, 0.5)));
        const float airValue = std::isfinite (slope) ? juce::jlimit (0.0f, 1.0f, (1.0f - slope) / 0.9f) : 0.5555556f;
        juce::ValueTree converted (paramType);
        converted.setProperty (idProperty, param::air.id(), nullptr);
        converted.setProperty (valueProperty, airValue, nullptr);
        // The converted Air goes at the end of the tree; an Air already present is left untouched
        // and the slope is only dropped.
        state.appendChild (converted, nullptr);
    }
    state.removeChild (decaySlope, nullptr);
}

void QuelvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> xml;
    int program = 0;
    bool selected = false;
    juce::String userPreset;
    bool modified = false;
    std::unique_ptr<juce::XmlElement> compare;
    {
        // The program is read with the parameters, so a state set meanwhile cannot lend its own.
        const juce::ScopedLock lock (stateLock);
        xml = parameters.copyState().createXml();
        program = currentProgram.load();
        selected = programSelected.load();
        userPreset = presetChoice.userPreset();
        modified = presetChoice.modified();
        compare = editRecorder.compareElement();
    }
    // A failed copy leaves destData untouched.
    if (xml == nullptr)
        return;
    // Only a name the store could have written, as a load takes only those: a preset file named with a
    // control character would otherwise write a state no XML reader may read back.
    if (vexo_ui::PresetStore::sanitizeName (userPreset) != userPreset)
        userPreset.clear();

    xml->setAttribute (programAttribute, program);
    // Flags go out as "1" or "0", which setStateInformation reads back with getIntValue.
    xml->setAttribute (programSelectedAttribute, selected ? "1" : "0");
    xml->setAttribute (userPresetAttribute, userPreset);
    xml->setAttribute (modifiedAttribute, modified ? "1" : "0");
    // The compare element travels as the last child, and takeCompareElement removes it again on
    // load.
    if (compare != nullptr)
        xml->addChildElement (compare.release());
    copyXmlToBinary (*xml, destData);
}

void QuelvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = vexo_ui::sanitizeStateXml (data, sizeInBytes, maxStateBytes);
    // A state whose root tag differs from the parameter tree's type is ignored entirely.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    // A missing attribute reads as an empty string, so an old state gives program 0, unselected,
    // no preset and unmodified.
    const int program = xml->getStringAttribute (programAttribute).getIntValue();
    const bool selectedFlag = xml->getStringAttribute (programSelectedAttribute).getIntValue() != 0;
    auto userPreset = xml->getStringAttribute (userPresetAttribute);
    const bool modified = xml->getStringAttribute (modifiedAttribute).getIntValue() != 0;
    // Removed before fromXml, so they do not land as properties of the parameter tree.
    for (const auto& attribute : { programAttribute, programSelectedAttribute, userPresetAttribute, modifiedAttribute })
        xml->removeAttribute (attribute);
    // A name the store could never have written is no preset of the user's (states before the name
    // was kept have none).
    if (vexo_ui::PresetStore::sanitizeName (userPreset) != userPreset)
        userPreset.clear();
    // Taken out before the conversion so the compare element never becomes a child of the tree.
    auto compare = takeCompareElement (*xml);

    auto state = juce::ValueTree::fromXml (*xml);
    convertRetiredDecaySlope (state);
    // For example, program -1, or any program with the selected flag off, falls back to program 0,
    // unselected.
    const bool selectionValid = selectedFlag && program >= 0 && program < programCount;

    // Everything above works on local copies; only the replace and the stores happen under the
    // lock that getStateInformation reads under.
    const juce::ScopedLock lock (stateLock);
    parameters.replaceState (state);
    currentProgram.store (selectionValid ? program : 0);
    programSelected.store (selectionValid);
    presetChoice.set (userPreset, modified);
    // currentProgram is read back so the recorder sees the clamped program, not the raw one.
    editRecorder.stateRestored (compare.get(), { currentProgram.load(), selectionValid, userPreset, modified }, programCount);
}

void QuelvaneProcessor::chooseUserPreset (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    // The sound is the preset's now, not the program's its file happened to carry.
    if (name.isNotEmpty())
        programSelected.store (false);
    presetChoice.set (name, false);
}

void QuelvaneProcessor::renameUserPreset (const juce::String& name)
{
    presetChoice.rename (name);
}

ProgramChoice QuelvaneProcessor::programChoice() const
{
    const juce::ScopedLock lock (stateLock);
    // One lock keeps the four fields from mixing two applied states.
    return { currentProgram.load(), programSelected.load(), presetChoice.userPreset(), presetChoice.modified() };
}

void QuelvaneProcessor::restoreProgramChoice (const ProgramChoice& choice)
{
    const juce::ScopedLock lock (stateLock);
    // The same clamp as on load; the selected flag survives only with a valid program.
    const bool valid = choice.program >= 0 && choice.program < programCount;
    currentProgram.store (valid ? choice.program : 0);
    programSelected.store (valid && choice.programSelected);
    presetChoice.set (choice.userPreset, choice.modified);
}

juce::var QuelvaneProcessor::windowSetting (const juce::Identifier& name) const
{
    const juce::ScopedLock lock (stateLock);
    // These are properties on the parameter tree, so copyState saves them with the parameters.
    return parameters.state.getProperty (name);
}

void QuelvaneProcessor::storeWindowSetting (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (name, value, nullptr);
}

} // namespace quelvane
