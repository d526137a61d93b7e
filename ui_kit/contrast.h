#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vexo_ui::contrast
{

// WCAG 2.0 contrast ratio (1 to 21) of an ink composited over a background. Pure; any thread.
double ratio (juce::Colour ink, juce::Colour background) noexcept;

} // namespace vexo_ui::contrast
