#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quelvane
{

// Old states carry "decaySlope", which "air" replaced: converts it (an existing "air" wins) and
// removes it.
void convertRetiredDecaySlope (juce::ValueTree& state);

constexpr int maxStateBytes = 1 << 20;

} // namespace quelvane
