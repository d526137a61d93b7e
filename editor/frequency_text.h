#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelvane
{

// "250 Hz", "1.5 kHz", "15.9 kHz": three significant digits at most, trailing zeros dropped.
std::string formatFrequency (float hz);

// What a user types for a frequency: "2k", "2 kHz", "2000", "2000Hz", " 2000 hz ". Empty when it is
// not a finite positive number (the caller then restores what was shown).
std::optional<double> parseFrequencyText (std::string_view text);

} // namespace quelvane
