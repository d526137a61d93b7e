#pragma once

#include "editor_layout.h"

#include <juce_graphics/juce_graphics.h>

namespace quelvane
{

// A layout box as the framework's rectangle: in the window's units, or placed inside a section.
inline juce::Rectangle<int> boundsOf (const layout::Box& b)
{
    return { b.x, b.y, b.w, b.h };
}

inline juce::Rectangle<int> boundsIn (const layout::Box& section, const layout::Box& b)
{
    return boundsOf (layout::within (section, b));
}

} // namespace quelvane
