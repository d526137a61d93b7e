#pragma once

#include "quelvane_processor.h"
#include "state_hardening.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// One framework and one processor per fuzzing process: building them per input would leave no time
// for the inputs. Never destroyed, so they stay reachable and nothing reads as a leak at exit.
inline QuelvaneProcessor& sharedProcessor()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new QuelvaneProcessor();
    juce::ignoreUnused (framework);
    return *processor;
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
            const float plain = processor.parameters.getRawParameterValue (ranged->paramID)->load();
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
