/*
 * Turns a frequency in hertz into a short text label and turns typed text back into hertz.
 * formatFrequency switches to kilohertz from 1000 Hz and picks the decimals by size, then trims
 * trailing zeros. parseFrequencyText drops all whitespace, lowercases, takes off one unit suffix
 * and parses the rest.
 */
#include "frequency_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quelvane
{

std::string formatFrequency (float hz)
{
    const bool kilo = hz >= 1000.0f;
    const double a = kilo ? static_cast<double> (hz) / 1000.0 : static_cast<double> (hz);
    // Fewer decimals as the shown number grows keep three significant digits: 1234 Hz is 1.234,
    // printed "1.23 kHz"; 15900 Hz is 15.9, printed with one decimal.
    const int decimals = a >= 100.0 ? 0 : (a >= 10.0 ? 1 : 2);
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, a);
    std::string text (buffer);
    // Trimming only when a point exists keeps "250" whole, while "2.00" trims to "2".
    if (text.find ('.') != std::string::npos)
    {
        while (! text.empty() && text.back() == '0')
            text.pop_back();
        while (! text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text + (kilo ? " kHz" : " Hz");
}

std::optional<double> parseFrequencyText (std::string_view text)
{
    std::string s;
    for (const char c : text)
        if (c != ' ' && c != '\t' && ! std::isspace (static_cast<unsigned char> (c)))
            s += static_cast<char> (std::tolower (static_cast<unsigned char> (c)));

    const auto endsWith = [&s] (std::string_view tail) { return s.size() >= tail.size() && s.compare (s.size() - tail.size(), tail.size(), tail) == 0; };
    double multiplier = 1.0;
    // "khz" must be tried before "hz", or "2khz" would lose only "hz" and leave "2k", which fails
    // to parse.
    if (endsWith ("khz"))
    {
        s.resize (s.size() - 3);
        multiplier = 1000.0;
    }
    else if (endsWith ("k"))
    {
        s.resize (s.size() - 1);
        multiplier = 1000.0;
    }
    else if (endsWith ("hz"))
        s.resize (s.size() - 2);

    if (s.empty())
        return std::nullopt;
    // from_chars, unlike strtod, does not follow the host's locale for the decimal point.
    double number = 0.0;
    const auto [end, error] = std::from_chars (s.data(), s.data() + s.size(), number);
    // Leftover characters, zero, negative numbers and infinities all fail here.
    if (error != std::errc() || end != s.data() + s.size() || ! std::isfinite (number) || number <= 0.0)
        return std::nullopt;
    const double value = multiplier * number;
    // A finite number near the double's limit can still overflow once multiplied by 1000.
    if (std::isinf (value))
        return std::nullopt;
    return value;
}

} // namespace quelvane
