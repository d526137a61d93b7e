#pragma once

#include "edit_history.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace quelvane
{

// The state keeps the setting that is not heard in one element of its own, beside the parameters.
inline constexpr const char* compareElementName = "QUELVANE_COMPARE";

// Every parameter's normalised value, in the processor's order.
std::vector<float> readParameterValues (juce::AudioProcessor& processor);

// Plain values by parameter ID, as the parameters themselves are saved, so a reordered or grown
// parameter list reads an old state right.
std::unique_ptr<juce::XmlElement> compareToXml (const CompareState& compare, juce::AudioProcessor& processor);

// The waiting setting and which letter is heard, or nothing when the element is not one this
// build could have written. A parameter it lacks takes the heard setting's value; a value out of
// range is brought into it, as a restored parameter is.
std::optional<CompareState> compareFromXml (const juce::XmlElement& element, juce::AudioProcessor& processor, const Setting& heard,
                                            int programCount);

} // namespace quelvane
