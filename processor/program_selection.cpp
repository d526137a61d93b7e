#include "factory_programs.h"
#include "quelvane_processor.h"

namespace quelvane
{

namespace
{
    void setWithGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedValue);
        parameter.endChangeGesture();
    }
} // namespace

void QuelvaneProcessor::setCurrentProgram (int index)
{
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (programCount))
        return;

    // The host's choice is no step; the window's comes through chooseProgram.
    const EditRecorder::ScopedHostChange hostChange (editRecorder);
    currentProgram.exchange (index);
    programSelected.exchange (true);

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            setWithGesture (*ranged, ranged->getDefaultValue());

    const auto& program = factoryPrograms()[index];
    for (int i = 0; i < program.entryCount; ++i)
        if (auto* ranged = parameters.getParameter (program.entries[i].parameter.id()))
            setWithGesture (*ranged, ranged->convertTo0to1 (program.entries[i].value));
    // The program's own changes are no edits. A user preset's name stays: hosts call this on their
    // own, and the bar keeps showing the preset then.
    presetChoice.clearModified();
}

void QuelvaneProcessor::chooseProgram (int index)
{
    const ScopedEditStep step (editRecorder, "Program");
    setCurrentProgram (index);
    chooseUserPreset ({});
}

const juce::String QuelvaneProcessor::getProgramName (int index)
{
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (programCount))
        return {};
    return factoryPrograms()[index].name;
}

} // namespace quelvane
