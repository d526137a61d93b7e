#pragma once

#include "quelvane_processor.h"
#include "state_hardening.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace quelvane::fuzz
{

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

// Put at the top of a target's input function. The framework's string pool keeps every name it
// has seen until its own clean-up every 30 s, so an input with a new tag or attribute name would end
// with more allocations than frees; libFuzzer then runs it again and scans the heap for a leak,
// and gives up on leak detection altogether after a thousand such inputs. Names no longer in use
// are dropped as each input ends instead; a real leak still ends unbalanced.
struct InputScope
{
    InputScope() = default;
    InputScope (const InputScope&) = delete;
    InputScope& operator= (const InputScope&) = delete;
    ~InputScope() { juce::StringPool::getGlobalPool().garbageCollect(); }
};

// One framework and one processor per fuzzing process: building them per input would leave no time
// for the inputs. Never destroyed, so they stay reachable and nothing reads as a leak at exit.
inline QuelvaneProcessor& sharedProcessor()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new QuelvaneProcessor();
    juce::ignoreUnused (framework);
    return *processor;
}

// What every input starts from: the processor as it is after loading its own default state.
struct Baseline
{
    juce::ValueTree state;
    std::vector<float> values;
    quelvane::ProgramChoice choice;
};

// Puts the processor back as the baseline has it. Only a state the processor took needs this, as a
// refused one changes nothing (checked by checkUnchanged): each input then starts from the same
// state and a finding replays from its input alone. A copy of the tree the processor's own saved
// state loaded into, put back as a load puts it: parsing that state again for every input cost
// about a fifth of the state target's time.
inline void restoreBaseline (QuelvaneProcessor& processor, const Baseline& baseline)
{
    processor.parameterTree().replaceState (baseline.state.createCopy());
    processor.restoreProgramChoice (baseline.choice);
}

inline Baseline captureBaseline (QuelvaneProcessor& processor)
{
    Baseline baseline;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    baseline.state = processor.parameterTree().copyState();
    for (auto* parameter : processor.getParameters())
        baseline.values.push_back (parameter->getValue());
    baseline.choice = processor.programChoice();
    return baseline;
}

// Loading a state replaces the parameter tree with a new one, so a handle to the tree from before
// the load tells whether the processor took it (trees compare by identity).
inline bool tookState (QuelvaneProcessor& processor, const juce::ValueTree& treeBefore)
{
    return processor.parameterTree().state != treeBefore;
}

// The parameters, the program and the selection as the baseline has them; with the tree itself
// untouched (tookState false), that is the whole state, without the cost of saving it.
inline void checkUnchanged (QuelvaneProcessor& processor, const Baseline& baseline, const char* what)
{
    const auto& parameters = processor.getParameters();
    check (static_cast<size_t> (parameters.size()) == baseline.values.size(), what);
    for (int i = 0; i < parameters.size(); ++i)
        check (std::equal_to<float>() (parameters[i]->getValue(), baseline.values[static_cast<size_t> (i)]), what); // untouched
    check (processor.programChoice() == baseline.choice, what);
}

// What a host relies on after any state it handed over: every parameter finite and in range, a
// valid program, and a saved state the processor accepts again.
inline void checkProcessorIsSane (QuelvaneProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        check (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "normalised parameter value");
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float plain = processor.parameterTree().getRawParameterValue (ranged->paramID)->load();
            const auto& range = ranged->getNormalisableRange();
            check (std::isfinite (plain) && plain >= range.start && plain <= range.end, "plain parameter value");
        }
    }

    const int program = processor.getCurrentProgram();
    check (program >= 0 && program < processor.getNumPrograms(), "current program");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    check (saved.getSize() > 8, "saved state");
    check (vexo_ui::sanitizeStateXml (saved.getData(), static_cast<int> (saved.getSize()), 1 << 20) != nullptr,
           "saved state passes the state hardening");
}

} // namespace quelvane::fuzz
