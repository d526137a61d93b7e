#include "raster_layer.h"

#include <cmath>

namespace vexo_ui
{

void RasterLayer::render (juce::Rectangle<int> area, float pixelScale, const std::function<void (juce::Graphics&)>& draw,
                          bool opaque)
{
    covered = area;
    scale = pixelScale;
    const int width = std::max (1, static_cast<int> (std::ceil (static_cast<float> (area.getWidth()) * pixelScale)));
    const int height = std::max (1, static_cast<int> (std::ceil (static_cast<float> (area.getHeight()) * pixelScale)));
    image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (static_cast<float> (-area.getX()), static_cast<float> (-area.getY()))
                        .scaled (pixelScale));
    draw (g);
}

void RasterLayer::drawTo (juce::Graphics& g) const
{
    if (! image.isValid())
        return;
    // At the scale it was drawn for this is a plain blit. Compositing is associative, so drawing the
    // layer equals drawing its contents here, up to rounding. Where the component starts between two
    // pixels (zooms such as 125 %) the layer lands on the nearer one rather than being resampled soft.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                       .translated (static_cast<float> (covered.getX()), static_cast<float> (covered.getY())));
}

float pixelScaleOf (juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    return s > 0.0f && std::isfinite (s) ? s : 1.0f;
}

} // namespace vexo_ui
