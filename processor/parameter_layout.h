#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvane
{

// "band" + number (1-4) + field, e.g. bandParameterId (3, "Stiffness") == "band3Stiffness".
juce::String bandParameterId (int bandNumber, const char* field);

// The skew that puts `mid` at normalised 0.5.
float skewForMidTravel (float start, float end, float mid);

} // namespace quelvane
