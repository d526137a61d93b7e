/*
 * Turns the framework-free plate geometry and the shared metal table into things the framework can
 * draw: colours, paths, the patina image and gradient stops. metalLook converts a metal's 0-1
 * colour triples into colours through colourByte. textureImage paints texturePlan's blotches and
 * specks at two pixels per plate unit. faceGradient is placed by its arguments;
 * highlightGradient's points must be set by the caller.
 */
#include "plate_look.h"

#include "contrast.h"
#include "material_spec.h"

#include <cmath>

namespace quelvane::plate
{

namespace
{
    // Each 0-1 component goes through colourByte, giving an opaque colour.
    juce::Colour colourOf (const float (&rgb)[3]) noexcept
    {
        return juce::Colour (colourByte (rgb[0]), colourByte (rgb[1]), colourByte (rgb[2]));
    }
} // namespace

MetalLook metalLook (int materialIndex)
{
    const MaterialSpec& m = materialSpec (materialIndex);
    return { colourOf (m.baseColour), colourOf (m.patinaColour), m.roughness, m.shine, m.patina, m.decayFactor };
}

juce::Colour inkOver (juce::Colour base)
{
    // The dark ink wins ties, so it is used whenever it reads at least as well as white.
    const bool dark = vexo_ui::contrast::ratio (darkInk, base) >= vexo_ui::contrast::ratio (juce::Colours::white, base);
    return dark ? darkInk : juce::Colours::white;
}

juce::Rectangle<float> toRectangle (Rect r) noexcept
{
    return { r.x, r.y, r.w, r.h };
}

juce::Path toPath (const std::vector<Point>& closedOutline)
{
    juce::Path path;
    // An empty outline gives an empty path rather than reading front() of an empty vector.
    if (closedOutline.empty())
        return path;
    // Sized for about three values per point plus a little more, so the loop below does not regrow
    // the path.
    path.preallocateSpace (static_cast<int> (closedOutline.size()) * 3 + 4);
    path.startNewSubPath (closedOutline.front().x, closedOutline.front().y);
    for (size_t i = 1; i < closedOutline.size(); ++i)
        path.lineTo (closedOutline[i].x, closedOutline[i].y);
    // Closing joins the last point back to the first, as the outline's closed-polygon rule
    // expects.
    path.closeSubPath();
    return path;
}

juce::Image textureImage (int band, float plateWidth, float plateHeight, const MetalLook& metal)
{
    // Written as a negated test so that NaN sizes also return an invalid image.
    if (! (plateWidth > 0.0f && plateHeight > 0.0f))
        return {};

    // At least one pixel; a plate 100.3 units wide becomes ceil (200.6) = 201 pixels.
    const int width = std::max (1, static_cast<int> (std::ceil (2.0f * plateWidth)));
    const int height = std::max (1, static_cast<int> (std::ceil (2.0f * plateHeight)));
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // Drawn in image pixels, two per plate unit, rather than through a scaling transform: the
    // renderer's untransformed radial gradients are much faster.
    constexpr float k = 2.0f;
    const TexturePlan plan = texturePlan (band, plateWidth, plateHeight, metal.patina);
    for (const auto& b : plan.blotches)
    {
        // A radial gradient centred on the blotch with its rim point one radius to the right: full
        // alpha at the centre, 0.65 of it at 40% of the radius, and transparent at the rim.
        juce::ColourGradient fade (metal.patinaColour.withAlpha (b.alpha), k * b.x, k * b.y,
                                   metal.patinaColour.withAlpha (0.0f), k * (b.x + b.radius), k * b.y, true);
        fade.addColour (0.4, metal.patinaColour.withAlpha (0.65f * b.alpha));
        g.setGradientFill (fade);
        g.fillEllipse (k * (b.x - b.radius), k * (b.y - b.radius), k * 2.0f * b.radius, k * 2.0f * b.radius);
    }
    const juce::Colour speck = metal.patinaColour.darker (0.25f);
    for (const auto& s : plan.specks)
    {
        g.setColour (speck.withAlpha (s.alpha));
        // Speck positions are centres, so the box starts half the speck's size up and to the left.
        g.fillEllipse (k * (s.x - 0.5f * s.width), k * (s.y - 0.5f * s.height), k * s.width, k * s.height);
    }
    return image;
}

juce::ColourGradient faceGradient (juce::Colour base, float stiffness, float x, float top, float bottom)
{
    // Vertical, from top to bottom at x. Stiffness 0 to 1 lifts the middle stop from 0.03 to 0.055
    // brighter.
    juce::ColourGradient face (base.brighter (0.08f), x, top, base.darker (0.28f), x, bottom, false);
    face.addColour (0.24, base.darker (0.04f));
    face.addColour (0.48, base.brighter (0.03f + 0.025f * stiffness));
    face.addColour (0.65, base.darker (0.13f));
    return face;
}

juce::ColourGradient highlightGradient (float strength)
{
    const juce::Colour white = juce::Colours::white;
    // The points (0,0) to (1,0) only carry the stops; the alphas rise symmetrically to the full
    // strength at 0.5.
    juce::ColourGradient highlight (white.withAlpha (0.0f), 0.0f, 0.0f, white.withAlpha (0.0f), 1.0f, 0.0f, false);
    highlight.addColour (0.2, white.withAlpha (0.4f * strength));
    highlight.addColour (0.4, white.withAlpha (0.9f * strength));
    highlight.addColour (0.5, white.withAlpha (strength));
    highlight.addColour (0.6, white.withAlpha (0.9f * strength));
    highlight.addColour (0.8, white.withAlpha (0.4f * strength));
    return highlight;
}

} // namespace quelvane::plate
