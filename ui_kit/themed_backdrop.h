#pragma once

#include "raster_layer.h"
#include "theme_descriptor.h"

namespace vexo_ui
{

// What a component draws that only its theme and size change, kept as pixels: each repaint blits it,
// and it is drawn again only for another theme, size or pixel scale. The drawing covers every pixel
// of its area (an opaque component's background), so it is kept without alpha.
class ThemedBackdrop
{
public:
    // While one lives, backdrops draw straight rather than their pixels, for a renderer that records
    // what is drawn (the contrast audit's texts) instead of showing it. Message thread only.
    class ScopedDirectDrawing
    {
    public:
        ScopedDirectDrawing() noexcept { ++depth; }
        ~ScopedDirectDrawing() { --depth; }
        ScopedDirectDrawing (const ScopedDirectDrawing&) = delete;
        ScopedDirectDrawing& operator= (const ScopedDirectDrawing&) = delete;
    };

    template <typename Draw>
    void paint (juce::Graphics& g, juce::Rectangle<int> area, const ThemeDescriptor& theme, Draw&& draw)
    {
        if (depth > 0)
        {
            draw (g);
            return;
        }
        if (const float scale = pixelScaleOf (g); ! layer.fits (area, scale) || drawnFor != theme)
        {
            drawnFor = theme;
            layer.render (area, scale, std::forward<Draw> (draw), true);
        }
        layer.drawTo (g);
    }

private:
    static inline int depth = 0;
    RasterLayer layer;
    ThemeDescriptor drawnFor;
};

} // namespace vexo_ui
