#pragma once

#include <cstddef>

namespace vexo_ui
{

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF. The framework's own check lets overlong forms through, and its string code then
// measures and copies such text inconsistently (a heap overflow).
inline bool isWellFormedUtf8 (const char* data, std::size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (data);
    std::size_t i = 0;
    while (i < size)
    {
        const unsigned c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c == 0xE0)
            extra = 2, low = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            extra = 2;
        else if (c == 0xED)
            extra = 2, high = 0x9F;
        else if (c == 0xF0)
            extra = 3, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            extra = 3;
        else if (c == 0xF4)
            extra = 3, high = 0x8F;
        else
            return false;

        if (size - i <= extra || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (std::size_t k = 2; k <= extra; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

} // namespace vexo_ui
