#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvane::tools
{

// A component drawn by the framework's software renderer at a zoom, off screen: no window, no GPU.
juce::Image snapshotOf (juce::Component& component, float zoom);

// Writes a PNG, replacing the file. False when it cannot be written.
bool writePng (const juce::Image& image, const juce::File& file);

} // namespace quelvane::tools
