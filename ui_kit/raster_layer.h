#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vexo_ui
{

// Drawing that only its owner's key changes, rasterised once at the device's pixel scale so that a
// repaint blits it instead of filling gradients, paths and text again.
class RasterLayer
{
public:
    // Covers the area (component coordinates) at the given pixels per unit; draws in component coordinates.
    // An opaque drawing, one that covers every pixel of the area, is kept without alpha: drawing it is
    // then a copy rather than a blend.
    void render (juce::Rectangle<int> area, float pixelScale, const std::function<void (juce::Graphics&)>& draw,
                 bool opaque = false);
    void drawTo (juce::Graphics&) const;
    bool isValid() const noexcept { return image.isValid(); }
    // Drawn for this area at this scale: a blit, not a resampling.
    bool fits (juce::Rectangle<int> area, float pixelScale) const noexcept
    {
        return image.isValid() && area == covered && std::equal_to<float>() (scale, pixelScale);
    }
    float pixelScale() const noexcept { return scale; }
    void reset() { image = {}; }

private:
    juce::Image image;
    juce::Rectangle<int> covered;
    float scale = 1.0f;
};

// Pixels per component unit where this context draws: zoom and display scale together.
float pixelScaleOf (juce::Graphics&);

} // namespace vexo_ui
