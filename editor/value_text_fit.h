#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace quelvane::value_text
{

// What one knob's value text needs: its widest text at a font height of one (widths scale with the
// height), and the width its box may take.
struct Room
{
    float widthPerHeight;
    int knobWidth;
};

constexpr float preferredHeight = 15.0f;
constexpr float smallestHeight = 9.0f;
// The text box's label border (5 a side) and a pixel of antialiasing each side.
constexpr int boxPadding = 12;

// The one height a row of knobs shares: the preferred height, or less where a knob's widest text
// would not fit its knob. Quarter steps, so a row changes size only when it must.
inline float sharedHeight (const std::vector<Room>& row, float preferred = preferredHeight) noexcept
{
    float height = preferred;
    for (const auto& knob : row)
        if (knob.widthPerHeight > 0.0f)
            height = std::min (height, static_cast<float> (knob.knobWidth - boxPadding) / knob.widthPerHeight);
    return std::max (std::floor (height * 4.0f) / 4.0f, smallestHeight);
}

// The box a knob's widest text needs at that height, within the knob.
inline int boxWidth (const Room& knob, float height) noexcept
{
    return std::min (knob.knobWidth, static_cast<int> (std::ceil (knob.widthPerHeight * height)) + boxPadding);
}

} // namespace quelvane::value_text
