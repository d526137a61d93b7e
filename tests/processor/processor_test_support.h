/*
 * Helpers shared by the processor tests. They read and set parameters by ID in plain units,
 * round-trip the processor's state through a memory block, collect every normalised value, and
 * build bus layouts with the sidechain bus always present.
 */
#pragma once

#include "ab_compare.h"
#include "quelvane_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace quelvane::testing
{

inline float plainValue (QuelvaneProcessor& processor, const juce::String& id)
{
    // The raw parameter value is the plain, un-normalised one, so it can be compared directly with
    // the units typed in tests.
    return processor.parameterTree().getRawParameterValue (id)->load();
}

inline void setPlain (QuelvaneProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameterTree().getParameter (id);
    // The plain value is first mapped onto the 0–1 host scale. setValueNotifyingHost then updates
    // the raw value and notifies listeners, as a host automation change would.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

inline juce::MemoryBlock stateOf (QuelvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void load (QuelvaneProcessor& processor, const juce::MemoryBlock& block)
{
    // The block's size is passed as an int, which is the size type setStateInformation takes.
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Every parameter's normalised value, in the processor's order.
inline std::vector<float> allValues (QuelvaneProcessor& processor)
{
    // This only delegates to readParameterValues, so both give the same order.
    return readParameterValues (processor);
}

inline juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out,
                                                   juce::AudioChannelSet sidechain = juce::AudioChannelSet::disabled())
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    // The sidechain is always added as the second input bus, disabled unless given. That keeps
    // every layout matching the processor's two input buses, so a caller never has to supply it.
    layout.inputBuses.add (sidechain);
    return layout;
}

} // namespace quelvane::testing
