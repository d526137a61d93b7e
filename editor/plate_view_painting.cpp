/*
 * Builds the plate's picture once and reuses it. rebuildCacheIfNeeded compares the drawing's key
 * (rect, card colour, clamped stiffness, material, band) and rebuilds the paths and gradients only
 * when that key changes. The patina texture has its own key without stiffness. renderLayers
 * rasterises the body and the patina into layers at the device's pixel scale. paint then blits the
 * body, draws the moving highlight between the body and the patina, and adds the rim, the decay
 * glow, the band name, the orbit rings and dots, the handles and the water. The repaint areas in
 * repaintMovingParts use the same radii and positions as the drawing code, so the two must change
 * together.
 */
#include "plate_look.h"
#include "parameter_catalogue.h"
#include "plate_view.h"
#include "vexo_look_and_feel.h"

#include <cmath>
#include <functional>

namespace quelvane
{

namespace
{

    // A square box centred on the point, the bounds of a circle of that diameter.
    juce::Rectangle<float> disc (plate::Point centre, float diameter) noexcept
    {
        return { centre.x - 0.5f * diameter, centre.y - 0.5f * diameter, diameter, diameter };
    }

    juce::Colour withAlpha (juce::Colour c, float alpha)
    {
        // Alpha formulas such as 0.3 * o + 0.5 pass 1 once o passes about 1.67, so the value is
        // clamped.
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    juce::Path stroked (const juce::Path& path, float width)
    {
        // The stroke's outline as a fillable shape, so the rim and the glow are drawn with
        // fillPath.
        juce::Path out;
        juce::PathStrokeType (width).createStrokedPath (out, path);
        return out;
    }
} // namespace

void PlateView::rebuildCacheIfNeeded (plate::Rect rect, juce::Colour background, float pixelScale)
{
    // Clamps the stiffness to 0-1. A NaN fails the > 0 test and becomes 0.
    const float stiffness = values.stiffness > 0.0f ? std::min (values.stiffness, 1.0f) : 0.0f;
    // Exactly: the cache holds the drawing of these very values.
    if (cache.valid && cache.rect == rect && cache.background == background && std::equal_to<float>() (cache.stiffness, stiffness)
        && cache.material == values.material && cache.band == focusedBand)
    {
        // The same drawing at a new pixel scale, for example after the window moves to another
        // screen: the layers are rasterised again and the paths are kept.
        if (! std::equal_to<float>() (cache.body.pixelScale(), pixelScale))
            renderLayers (pixelScale);
        return;
    }

    cache.valid = true;
    ++cache.builds;
    cache.rect = rect;
    cache.background = background;
    cache.stiffness = stiffness;
    cache.material = values.material;
    cache.band = focusedBand;

    const plate::MetalLook metal = plate::metalLook (values.material);
    const juce::Colour base = metal.base;
    // The patina does not depend on stiffness, the one key a knob sweeps through.
    if (! (cache.texture.isValid() && cache.textureRect == rect && cache.textureMaterial == values.material
           && cache.textureBand == focusedBand))
    {
        // Only a new rect, material or band rebuilds the texture, so a stiffness sweep keeps it.
        cache.texture = plate::textureImage (focusedBand, rect.w, rect.h, metal);
        cache.textureRect = rect;
        cache.textureMaterial = values.material;
        cache.textureBand = focusedBand;
    }

    // The inset is 1.6% of the shorter side: a 300 by 200 plate gets 3.2 units on each side.
    const float inset = 0.016f * std::min (rect.w, rect.h);
    const plate::Rect area { rect.x + inset, rect.y + inset, rect.w - 2.0f * inset, rect.h - 2.0f * inset };
    cache.outline = plate::toPath (plate::plateOutline (12, area, stiffness, inset, 50.0f));

    cache.grain.clear();
    // Strands are 1.7 units apart starting 2 in. For a width of 300, i runs 0-175 (x offset 299.5
    // < 300), giving 176 strands. Each is a cubic whose control points bend by w in opposite
    // directions at one and two thirds of the height, an S shape. The negated test also stops on
    // NaN.
    for (int i = 0;; ++i)
    {
        const float x = rect.x + 2.0f + 1.7f * static_cast<float> (i);
        if (! (x < rect.right()))
            break;
        const float w = plate::grainBend (x, stiffness);
        cache.grain.startNewSubPath (x, rect.y);
        cache.grain.cubicTo (x + w, rect.y + 0.33f * rect.h, x - w, rect.y + 0.67f * rect.h, x, rect.bottom());
    }

    cache.face = plate::faceGradient (base, stiffness, rect.x, rect.y, rect.bottom());
    cache.edge = juce::ColourGradient (base.brighter (0.16f), rect.x, rect.y, base.darker (0.72f), rect.x, rect.bottom() + 4.0f, false);
    cache.sheen = juce::ColourGradient (base.brighter (0.45f).withAlpha (0.12f * metal.shine), rect.x, rect.y,
                                        base.withAlpha (0.0f), rect.right(), rect.bottom(), false);
    cache.highlight = plate::highlightGradient (plate::highlightStrength (metal.roughness, metal.shine, stiffness));

    cache.rim = stroked (cache.outline, 1.2f);
    // The -1 forces paint to stroke the glow again from the new outline.
    cache.glowWidth = -1.0f;
    renderLayers (pixelScale);
}

void PlateView::renderLayers (float pixelScale)
{
    const plate::Rect rect = cache.rect;
    const auto plateArea = plate::toRectangle (rect);
    const float roughness = plate::metalLook (cache.material).roughness;

    const auto drawBody = [this, plateArea, roughness] (juce::Graphics& g) {
        g.fillAll (cache.background);
        // Six strokes at alpha 5/255 each; the narrower ones lie inside the wider ones, so the
        // shadow darkens toward the outline, up to six layers deep.
        static constexpr float shadowWidths[] { 12.0f, 10.0f, 8.0f, 6.0f, 4.0f, 2.0f };
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (5)));
        for (const float width : shadowWidths)
            g.strokePath (cache.outline, juce::PathStrokeType (width), juce::AffineTransform::translation (1.0f, 5.0f));

        g.setGradientFill (cache.edge);
        g.fillPath (cache.outline, juce::AffineTransform::translation (0.0f, 4.0f));
        g.setGradientFill (cache.face);
        g.fillPath (cache.outline);

        // Sheen and grain are clipped to the outline, so neither shows outside the plate.
        g.reduceClipRegion (cache.outline);
        g.setGradientFill (cache.sheen);
        g.fillRect (plateArea);
        // A few strands at a time: one path of all of them makes the rasteriser's scanlines hundreds
        // of edges long. Strands never touch, so the result is the same.
        g.setColour (juce::Colours::white.withAlpha (0.025f + 0.025f * roughness));
        juce::Path strands;
        int inGroup = 0;
        // The grain holds only subpath starts and cubics, so those are the only elements copied. A
        // group of eight is stroked when the ninth strand starts, and the last group after the
        // loop.
        for (juce::Path::Iterator i (cache.grain); i.next();)
        {
            if (i.elementType == juce::Path::Iterator::startNewSubPath)
            {
                if (inGroup == 8)
                {
                    g.strokePath (strands, juce::PathStrokeType (0.45f));
                    strands.clear();
                    inGroup = 0;
                }
                strands.startNewSubPath (i.x1, i.y1);
                ++inGroup;
            }
            else if (i.elementType == juce::Path::Iterator::cubicTo)
            {
                strands.cubicTo (i.x1, i.y1, i.x2, i.y2, i.x3, i.y3);
            }
        }
        g.strokePath (strands, juce::PathStrokeType (0.45f));
    };
    // On the card's colour, which the view fills its box with: opaque, so drawing it is a copy.
    cache.body.render (PlateView::plateArea (rect), pixelScale, drawBody, true);

    // The old patina is cleared first, so an invalid texture leaves no stale patina drawn.
    cache.patina.reset();
    if (cache.texture.isValid())
        cache.patina.render (plateArea.getSmallestIntegerContainer(), pixelScale, [this, plateArea] (juce::Graphics& g) {
            g.reduceClipRegion (cache.outline);
            g.drawImage (cache.texture, plateArea);
        });
}

juce::Rectangle<int> PlateView::plateArea (plate::Rect rect)
{
    // The margins hold the shadow and the edge. The widest shadow stroke reaches 6 past the
    // outline; moved by (1, 5), it reaches 7 on the right and 11 at the bottom, within the 8 and
    // 12 margins. The edge fill moved 4 down fits as well.
    return plate::toRectangle (rect).withTrimmedLeft (-8.0f).withTrimmedTop (-8.0f).withTrimmedRight (-8.0f).withTrimmedBottom (-12.0f).getSmallestIntegerContainer();
}

float PlateView::highlightHalfWidth (plate::Rect rect, float stiffness) const noexcept
{
    // The highlight is about 0.8 of the plate wide each side of its centre at stiffness 0 and
    // roughness 0.5: (0.1 + 0.475 + 0.22) × w.
    return ((1.0f - stiffness) * 0.1f + 0.95f * plate::metalLook (values.material).roughness + 0.22f) * rect.w;
}

float PlateView::highlightCentre (plate::Rect rect, const Motion& m) const noexcept
{
    // The centre swings 22% of the width either side of the middle with the slow phase. The flash
    // adds up to 3 units of fast wobble, which fades as the flash decays.
    return rect.x + (0.5f + 0.22f * std::sin (m.slowPhase)) * rect.w + 3.0f * m.stiffnessFlash * std::sin (m.fastPhase);
}

namespace
{
    juce::Rectangle<float> blobArea (plate::Point blob, float sloshDepth)
    {
        // The same radius and glow ring as paintWater's blob: depth 0.75 gives radius 4.55 and a
        // box 13.1 across.
        const float radius = (0.4f * sloshDepth + 0.35f) * 7.0f;
        return disc (blob, 2.0f * (radius + 2.0f));
    }

    plate::Point orbitDot (plate::Point mount, float radius, float phase)
    {
        return { mount.x + radius * std::cos (phase), mount.y + radius * std::sin (phase) };
    }

    float orbitRadius (float orbit, plate::Rect rect)
    {
        // Orbit is capped at 1, so the ring's radius is at most 18% of the plate's height.
        return std::min (orbit, 1.0f) * 0.18f * rect.h;
    }
} // namespace

void PlateView::repaintMovingParts (plate::Rect rect, const Motion& m, bool water, bool orbit)
{
    // The 2-unit margin covers antialiasing and the 1-unit outline stroked around each dot.
    const auto dirty = [this] (juce::Rectangle<float> area) { repaint (area.expanded (2.0f).getSmallestIntegerContainer()); };
    if (water)
        dirty (blobArea (plate::handleCentre (rect, plate::sloshBlobX (values.waterX, m.sloshPosition), values.waterY), m.sloshDepth));
    if (orbit)
        for (const auto handle : { PlateHandle::PickupLeft, PlateHandle::PickupRight })
        {
            const auto p = handlePosition (handle);
            dirty (disc (orbitDot (plate::handleCentre (rect, p.x, p.y), orbitRadius (values.orbit, rect), m.orbitPhase), 5.2f));
        }
}

void PlateView::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    const plate::Rect rect = plateBounds();
    // The view is opaque, so it fills its whole box before anything else, even when the plate is
    // empty.
    g.fillAll (theme.surface);
    if (rect.isEmpty())
        return;
    rebuildCacheIfNeeded (rect, theme.surface, vexo_ui::pixelScaleOf (g));

    const plate::MetalLook metal = plate::metalLook (values.material);
    const auto plateArea = plate::toRectangle (rect);
    const float stiffness = cache.stiffness;

    cache.body.drawTo (g);

    // The outline lies inside the plate rectangle, so filling it is the clipped fill of the rectangle.
    const float halfWidth = highlightHalfWidth (rect, stiffness);
    // The gradient is set up from `shown`, the motion tick last repainted for, so the drawn
    // highlight matches the areas tick marked dirty.
    const float centre = highlightCentre (rect, shown);
    cache.highlight.point1 = { centre - halfWidth, rect.y };
    cache.highlight.point2 = { centre + halfWidth, rect.y + 0.25f * rect.h };
    g.setGradientFill (cache.highlight);
    g.fillPath (cache.outline);
    // The patina goes over the highlight, so the texture stays visible where the highlight is
    // bright.
    cache.patina.drawTo (g);

    g.setGradientFill (cache.edge);
    g.fillPath (cache.rim);

    const float glow = plate::decayGlow (values.decay, values.bandDecay, metal.decayFactor);
    // Stroking the outline is costly, so the glow path is rebuilt only when the decay changes its
    // width.
    if (! std::equal_to<float>() (cache.glowWidth, 2.0f * glow + 1.5f)) // drawn for this very width
    {
        cache.glowWidth = 2.0f * glow + 1.5f;
        cache.glow = stroked (cache.outline, cache.glowWidth);
    }
    g.setColour (withAlpha (theme.accent, 0.2f * glow + 0.03f));
    g.fillPath (cache.glow);

    // Opaque: at the small size its thin strokes never cover a whole pixel, so a dimmed ink fell short.
    g.setColour (plate::darkInk);
    g.setFont (vexo_ui::themeFont (*this, 9.0f, true));
    // The index is clamped, because focusedBand is -1 before the first setBand.
    g.drawText (juce::String (bandNames[juce::jlimit (0, 3, focusedBand)]).toUpperCase(), plateArea.toNearestInt().reduced (9, 6),
                juce::Justification::topRight, false);

    const juce::Colour ink = plate::inkOver (metal.base);

    if (values.orbit > 0.0f)
    {
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path clip;
        clip.addRectangle (plateArea);
        // Rings and dots near the edge are clipped to the plate rectangle.
        g.reduceClipRegion (clip);
        const float o = values.orbit;
        const float radius = orbitRadius (o, rect);
        const float dashes[] { 4.0f, 3.0f };
        for (const auto handle : { PlateHandle::PickupLeft, PlateHandle::PickupRight })
        {
            const auto p = handlePosition (handle);
            const auto mount = plate::handleCentre (rect, p.x, p.y);
            // Most repaints are the water's or the other dot's few units: this ring is not in them.
            if (! g.clipRegionIntersects (disc (mount, 2.0f * radius + 8.0f).getSmallestIntegerContainer()))
                continue;
            auto& ring = cache.rings[handle == PlateHandle::PickupLeft ? 0 : 1];
            const std::equal_to<float> same; // stroked for this very ring
            // A ring is stroked again only when its mount or radius changes; moving the dot along
            // it needs no new stroke.
            if (! same (ring.radius, radius) || ! same (ring.mount.x, mount.x) || ! same (ring.mount.y, mount.y))
            {
                juce::Path circle;
                circle.addEllipse (disc (mount, 2.0f * radius));
                ring.wide.clear();
                ring.narrow.clear();
                // Dashes 4 on and 3 off; the wide dark dashes under the narrow pickup-coloured
                // ones give each dash an outline.
                juce::PathStrokeType (2.8f).createDashedStroke (ring.wide, circle, dashes, 2);
                juce::PathStrokeType (1.2f).createDashedStroke (ring.narrow, circle, dashes, 2);
                ring.mount = mount;
                ring.radius = radius;
            }
            g.setColour (withAlpha (ink, 0.3f * o + 0.5f));
            g.fillPath (ring.wide);
            g.setColour (plate::pickupColour);
            g.fillPath (ring.narrow);

            // The dot is drawn at `shown`'s phase and at 5.2 across, as repaintMovingParts
            // assumes.
            const plate::Point dot = orbitDot (mount, radius, shown.orbitPhase);
            g.setColour (withAlpha (plate::pickupColour.brighter (0.45f), 0.95f * o));
            g.fillEllipse (disc (dot, 5.2f));
            g.setColour (withAlpha (ink, 0.9f * o));
            g.drawEllipse (disc (dot, 5.2f), 1.0f);
        }
    }

    paintHandles (g, rect, ink);
    // The water is painted last, so the pool and its blob lie over the handles.
    paintWater (g, rect, ink, theme.water);
}

void PlateView::paintHandles (juce::Graphics& g, plate::Rect rect, juce::Colour ink) const
{
    struct Marker
    {
        PlateHandle handle;
        const char* letter;
        juce::Colour colour;
    };
    // Only the three letter markers are drawn here; paintWater draws the pool's marker.
    const Marker markers[] { { PlateHandle::Driver, "D", plate::driverColour },
                             { PlateHandle::PickupLeft, "L", plate::pickupColour },
                             { PlateHandle::PickupRight, "R", plate::pickupColour } };
    g.setFont (vexo_ui::themeFont (*this, 9.5f, true));
    for (const auto& s : markers)
    {
        const auto p = handlePosition (s.handle);
        const auto centre = plate::handleCentre (rect, p.x, p.y);
        // The dragged marker gets a 24-unit halo under its 14-unit disc.
        if (dragged == s.handle)
        {
            g.setColour (s.colour.withAlpha (static_cast<juce::uint8> (0x59)));
            g.fillEllipse (disc (centre, 24.0f));
        }
        g.setColour (s.colour);
        g.fillEllipse (disc (centre, 14.0f));
        g.setColour (ink);
        g.drawEllipse (disc (centre, 14.0f), 1.6f);
        g.setColour (plate::darkInk);
        g.drawText (s.letter, disc (centre, 14.0f), juce::Justification::centred, false);
    }
}

void PlateView::paintWater (juce::Graphics& g, plate::Rect rect, juce::Colour ink, juce::Colour water) const
{
    const auto pool = plate::handleCentre (rect, values.waterX, values.waterY);
    const auto box = disc (pool, 14.0f);
    const float a = juce::jlimit (0.0f, 1.0f, values.water);
    g.setFont (vexo_ui::themeFont (*this, 9.5f, true));

    if (dragged == PlateHandle::Water)
    {
        g.setColour (water.withAlpha (static_cast<juce::uint8> (0x59)));
        g.fillEllipse (disc (pool, 24.0f));
    }

    // With no water, or a NaN amount, only a faint pool marker is drawn, with no line or blob.
    if (! (values.water > 0.0f))
    {
        g.setColour (water.withAlpha (static_cast<juce::uint8> (0x4c)));
        g.fillEllipse (box);
        g.setColour (ink.withAlpha (static_cast<juce::uint8> (0xd9)));
        g.drawEllipse (box, 1.4f);
        g.setColour (ink); // the letter whole, so it reads on the faint pool
        g.drawText ("W", box, juce::Justification::centred, false);
        return;
    }

    {
        juce::Graphics::ScopedSaveState clipped (g);
        // The slosh line and the blob are clipped to the plate's outline, so they never spill past
        // its edge.
        g.reduceClipRegion (cache.outline);
        const auto partner = plate::handleCentre (rect, plate::sloshPartner (values.waterX), values.waterY);
        const juce::Line<float> line (pool.x, pool.y, partner.x, partner.y);
        g.setColour (withAlpha (ink, 0.3f * a + 0.7f));
        g.drawLine (line, 3.2f);
        g.setColour (withAlpha (water, 0.25f * a + 0.75f));
        g.drawLine (line, 1.0f);

        // Drawn at `shown`'s slosh, the same values tick used for blobArea.
        const auto blob = plate::handleCentre (rect, plate::sloshBlobX (values.waterX, shown.sloshPosition), values.waterY);
        const float radius = (0.4f * shown.sloshDepth + 0.35f) * 7.0f;
        g.setColour (withAlpha (water, 0.2f * a + 0.08f));
        g.fillEllipse (disc (blob, 2.0f * (radius + 2.0f)));
        g.setColour (withAlpha (water.brighter (0.25f), 0.4f * a + 0.5f));
        g.fillEllipse (disc (blob, 2.0f * radius));
        g.setColour (withAlpha (ink, 0.25f * a + 0.75f));
        g.drawEllipse (disc (blob, 2.0f * radius), 1.2f);
    }

    // The pool marker comes last, over the line and the blob, so it can always be seen and
    // grabbed.
    g.setColour (water.withAlpha (1.0f));
    g.fillEllipse (box);
    g.setColour (ink);
    g.drawEllipse (box, 1.6f);
    g.setColour (plate::darkInk);
    g.drawText ("W", box, juce::Justification::centred, false);
}

} // namespace quelvane
