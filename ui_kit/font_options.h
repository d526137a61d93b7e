#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vexo_ui
{

// The one place fonts are constructed from a height or a typeface: JUCE 8 builds them from
// FontOptions and deprecates the older constructors, JUCE 7 has only those.
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, styleFlags));
#else
    return juce::Font (height, styleFlags);
#endif
}

inline juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}

} // namespace vexo_ui
