#pragma once

#include "plate_geometry.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// What the plate view and the thumbnails draw alike: the metal's colours, the ink, the patina
// texture, the outline as a path and the gradients' stops.
namespace quelvane::plate
{

inline const juce::Colour driverColour { 0xffd08a4a };
inline const juce::Colour pickupColour { 0xff5a8dbf };
inline const juce::Colour darkInk { 0xff15181d };

// The visual columns of a metal of the shared metal table, as colours.
struct MetalLook
{
    juce::Colour base;
    juce::Colour patinaColour;
    float roughness = 0.0f;
    float shine = 0.0f;
    float patina = 0.0f;
    float decayFactor = 1.0f;
};

MetalLook metalLook (int materialIndex);

// White, or the dark ink where that reads at least as well on the metal.
juce::Colour inkOver (juce::Colour base);

juce::Rectangle<float> toRectangle (Rect r) noexcept;
juce::Path toPath (const std::vector<Point>& closedOutline);

// The patina texture at twice the plate's size, in plate coordinates; empty for an empty plate.
juce::Image textureImage (int band, float plateWidth, float plateHeight, const MetalLook& metal);

// The brushed face, lit from above; stiffer plates catch a little more light in the middle.
juce::ColourGradient faceGradient (juce::Colour base, float stiffness, float x, float top, float bottom);

// The travelling highlight's stops (white); its points are placed by the caller.
juce::ColourGradient highlightGradient (float strength);

} // namespace quelvane::plate
