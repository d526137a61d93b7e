/*
 * Computes plate-picture geometry without drawing anything: where the plate sits in the large view
 * and in a card, which handle a pointer grabs, the rippled outline and grain rows, fractions for
 * glow and bars, and a seeded texture plan. Shape is a width-to-height ratio held to 1–3, and size
 * picks a scale; fitPlate applies both, and viewPlate and miniaturePlate then centre the result.
 * Out-of-range and NaN inputs pass through clampOr.
 */
#include "plate_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelvane::plate
{

namespace
{
    constexpr float pi = 3.14159265358979f;

    // NaN counts as the bottom of the range, as a value below it does.
    float clampOr (float v, float lo, float hi) noexcept
    {
        return v > lo ? (v < hi ? v : hi) : lo;
    }

    Rect fitPlate (float availableWidth, float availableHeight, float scale, float shape) noexcept
    {
        const float a = clampOr (shape, 1.0f, 3.0f);
        // Height-limited when the full width would be too tall. With 200 x 100 available at scale
        // 1, shape 1.5 gives 150 x 100, while shape 2 fits exactly and gives 200 x 100. The
        // rectangle sits at the origin for the caller to place.
        if (availableWidth * scale / a > availableHeight * scale)
            return { 0.0f, 0.0f, a * availableHeight * scale, availableHeight * scale };
        return { 0.0f, 0.0f, availableWidth * scale, availableWidth * scale / a };
    }

    struct EdgeRipple
    {
        int waves;
        int samples;
    };

    EdgeRipple edgeRipple (float edgeLength, float cornerRadius, int samplesPerWave, float wavelength) noexcept
    {
        // Waves fill the straight span between the corners and round to at least one; samples are
        // at least 8. An edge of 100 with corner radius 12 and wavelength 20 gives a span of 76,
        // four waves and, at six samples per wave, 24 samples.
        const float span = std::max (edgeLength - 2.0f * cornerRadius, 1.0f);
        int waves = static_cast<int> (std::lround (span / wavelength));
        if (waves < 2)
            waves = 1;
        int samples = samplesPerWave * waves;
        if (samples < 9)
            samples = 8;
        return { waves, samples };
    }

    // Zero at both ends of the edge, so the ripple meets the corners smoothly.
    float rippleAt (int j, EdgeRipple e, float depth) noexcept
    {
        const float q = static_cast<float> (j) / static_cast<float> (e.samples);
        // k rises to 1 over the first quarter of the edge and falls over the last quarter, and
        // k²(3−2k) smooths that envelope; at q = 0.125, k is 0.5 and so is the envelope.
        const float k = clampOr (4.0f * std::min (q, 1.0f - q), 0.0f, 1.0f);
        return std::sin (2.0f * pi * static_cast<float> (e.waves) * q) * k * k * (3.0f - 2.0f * k) * depth;
    }

    void addCorner (std::vector<Point>& points, float cx, float cy, float radius, float from)
    {
        // The start angle itself is skipped, because the edge before the corner already ends on
        // that point; the tenth point, at start plus π/2, is where the next edge begins.
        for (int k = 1; k <= 10; ++k)
        {
            const float angle = from + static_cast<float> (k) * pi / 20.0f;
            points.push_back ({ cx + radius * std::cos (angle), cy + radius * std::sin (angle) });
        }
    }
} // namespace

Rect viewPlate (float componentWidth, float componentHeight, float size, float shape) noexcept
{
    const float availableWidth = std::max (componentWidth - 24.0f, 0.0f);
    const float availableHeight = std::max (componentHeight - 24.0f, 0.0f);
    // Size 0 scales the fitted plate to 0.66 and size 1 to the full fit, so size 0.5 gives 0.83.
    const float scale = 0.66f + 0.34f * clampOr (size, 0.0f, 1.0f);
    Rect r = fitPlate (availableWidth, availableHeight, scale, shape);
    r.x = (componentWidth - r.w) * 0.5f;
    r.y = (componentHeight - r.h) * 0.5f;
    return r;
}

Rect miniaturePlate (float cardWidth, float size, float shape) noexcept
{
    const float availableWidth = std::max (cardWidth - 16.0f, 0.0f);
    const float scale = 0.74f + 0.23f * clampOr (size, 0.0f, 1.0f);
    Rect r = fitPlate (availableWidth, 52.0f, scale, shape);
    r.x = 8.0f + availableWidth * 0.5f - r.w * 0.5f;
    r.y = 47.0f - r.h * 0.5f;
    return r;
}

Point handleCentre (Rect plate, float x, float y) noexcept
{
    return { plate.x + x * plate.w, plate.y + y * plate.h };
}

PlateHandle hitTest (Point pointer, const Point (&centres)[4]) noexcept
{
    constexpr PlateHandle preference[] { PlateHandle::Water, PlateHandle::PickupRight, PlateHandle::PickupLeft,
                                         PlateHandle::Driver };
    PlateHandle best = PlateHandle::None;
    float bestDistance = grabRadius * grabRadius;
    for (const auto handle : preference)
    {
        // Handles are tried in preference order and indexed in centres by their value minus one. A
        // later handle wins only when strictly closer, so ties go to the earlier one; the first
        // candidate may sit exactly on the grab radius.
        const Point c = centres[static_cast<int> (handle) - 1];
        const float dx = pointer.x - c.x;
        const float dy = pointer.y - c.y;
        const float distance = dx * dx + dy * dy;
        if (distance < bestDistance || (best == PlateHandle::None && distance <= bestDistance))
        {
            best = handle;
            bestDistance = distance;
        }
    }
    return best;
}

Point dragPosition (Rect plate, Point pointer) noexcept
{
    // On a zero-width or zero-height plate, 0/0 gives NaN and lands on minPosition, while a
    // positive offset over zero gives infinity and lands on maxPosition.
    return { clampOr ((pointer.x - plate.x) / plate.w, minPosition, maxPosition),
             clampOr ((pointer.y - plate.y) / plate.h, minPosition, maxPosition) };
}

float sloshPartner (float poolX) noexcept
{
    // The partner sits 0.18 to the right of the pool, or 0.18 to the left when the right would
    // leave the range.
    float partner = poolX + 0.18f;
    if (partner > maxPosition)
        partner = poolX - 0.18f;
    return clampOr (partner, minPosition, maxPosition);
}

float sloshBlobX (float poolX, float smoothedPosition) noexcept
{
    return clampOr (poolX + (sloshPartner (poolX) - poolX) * smoothedPosition, minPosition, maxPosition);
}

std::vector<Point> plateOutline (int samplesPerWave, Rect area, float stiffness, float amplitude, float wavelength)
{
    const float x = area.x, y = area.y, w = area.w, h = area.h;
    // Corner radius t is 12% of the shorter side, but at least 3. Stiffness 1 gives depth 0, which
    // makes a flat outline.
    const float t = std::max (0.12f * std::min (w, h), 3.0f);
    const float depth = (1.0f - clampOr (stiffness, 0.0f, 1.0f)) * amplitude;
    const EdgeRipple across = edgeRipple (w, t, samplesPerWave, wavelength);
    const EdgeRipple down = edgeRipple (h, t, samplesPerWave, wavelength);

    std::vector<Point> points;
    // Exactly the points pushed: the start point, all edge samples, and ten points for each of the
    // four corners.
    points.reserve (static_cast<size_t> (2 * (across.samples + down.samples) + 41));
    // Traced clockwise on screen, with each ripple pushed outward from its edge. The last corner
    // ends back on this first point.
    points.push_back ({ x + t, y });
    for (int j = 1; j <= across.samples; ++j)
    {
        const float q = static_cast<float> (j) / static_cast<float> (across.samples);
        points.push_back ({ x + t + q * (w - 2.0f * t), y - rippleAt (j, across, depth) });
    }
    addCorner (points, x + w - t, y + t, t, -pi * 0.5f);
    for (int j = 1; j <= down.samples; ++j)
    {
        const float q = static_cast<float> (j) / static_cast<float> (down.samples);
        points.push_back ({ x + w + rippleAt (j, down, depth), y + t + q * (h - 2.0f * t) });
    }
    addCorner (points, x + w - t, y + h - t, t, 0.0f);
    for (int j = 1; j <= across.samples; ++j)
    {
        const float q = static_cast<float> (j) / static_cast<float> (across.samples);
        points.push_back ({ x + w - t - q * (w - 2.0f * t), y + h + rippleAt (j, across, depth) });
    }
    addCorner (points, x + t, y + h - t, t, pi * 0.5f);
    for (int j = 1; j <= down.samples; ++j)
    {
        const float q = static_cast<float> (j) / static_cast<float> (down.samples);
        points.push_back ({ x - rippleAt (j, down, depth), y + h - t - q * (h - 2.0f * t) });
    }
    addCorner (points, x + t, y + t, t, pi);
    return points;
}

float grainBend (float x, float stiffness) noexcept
{
    return std::sin (0.13f * x) * 2.5f * (1.0f - clampOr (stiffness, 0.0f, 1.0f));
}

std::vector<std::vector<Point>> miniatureGrainRows (Rect miniature, float stiffness)
{
    std::vector<std::vector<Point>> rows;
    const float x0 = miniature.x + 3.0f;
    const float x1 = miniature.right() - 3.0f;
    const float bend = 2.0f * (1.0f - clampOr (stiffness, 0.0f, 1.0f));
    // Rows fall every 5 units from 4 below the top, while they stay more than 3 above the bottom,
    // so a 20-tall miniature gets rows at 4, 9 and 14. Inner points, 4 apart, follow two and a
    // half sine periods across each row.
    for (int i = 0;; ++i)
    {
        const float y = miniature.y + 4.0f + 5.0f * static_cast<float> (i);
        if (! (y < miniature.bottom() - 3.0f))
            break;
        std::vector<Point> row { { x0, y } };
        if (x1 - x0 > 4.0f)
            for (float x = x0 + 4.0f; x < x1; x += 4.0f)
                row.push_back ({ x, y + std::sin ((x - x0) * 5.0f * pi / (x1 - x0)) * bend });
        row.push_back ({ x1, y });
        rows.push_back (std::move (row));
    }
    return rows;
}

float decayGlow (float decay, float bandDecay, float metalDecayFactor) noexcept
{
    // A d of 8.4 gives ln 9.4 / 4.4705, about 0.5. A negative or NaN product gives 0.
    const float d = decay * bandDecay * metalDecayFactor;
    // ln 87.4: the longest decay, 12 s x 4 x 1.8, glows fully.
    return clampOr (std::log (1.0f + std::max (d, 0.0f)) / 4.470495f, 0.0f, 1.0f);
}

float decayBarFraction (float bandDecay) noexcept
{
    // The scale is logarithmic over 0.25 to 4: 0.25 gives 0, 1 gives 0.5, and 4 or more gives 1.
    // Values below 0.25, and NaN, give 0.
    if (! (bandDecay >= 0.25f))
        return 0.0f;
    return std::log (4.0f * std::min (bandDecay, 4.0f)) / std::log (16.0f);
}

float levelBarFraction (float level) noexcept
{
    return clampOr (level, 0.0f, 2.0f) * 0.5f;
}

int materialIndex (float value) noexcept
{
    // Rounds halves away from zero, so 2.5 picks material 3.
    if (! std::isfinite (value))
        return 0;
    return static_cast<int> (std::lround (clampOr (value, 0.0f, 5.0f)));
}

std::uint8_t colourByte (float component) noexcept
{
    return static_cast<std::uint8_t> (clampOr (std::round (255.0f * component), 0.0f, 255.0f));
}

float highlightStrength (float roughness, float shine, float stiffness) noexcept
{
    return (1.0f - 0.35f * roughness) * (0.025f * clampOr (stiffness, 0.0f, 1.0f) + 0.07f) * shine;
}

float highlightStill (float halfWidth, float strength) noexcept
{
    // A shift d moves the gradient by at most d / (2 halfWidth) of its length, which changes alpha by
    // at most 2.5 strength times that, and a channel by 255 times the alpha.
    if (! (strength > 0.0f))
        return std::numeric_limits<float>::infinity();
    // Bounds the change to half a step of a 0–255 channel. A halfWidth of 100 at strength 0.1
    // gives about 1.57 units.
    return halfWidth / (2.0f * 255.0f * 1.25f * strength);
}

std::int64_t textureSeed (int band) noexcept
{
    return static_cast<std::int64_t> (band) * 7919 + 1347174740;
}

int textureSpeckCount (float plateWidth, float plateHeight) noexcept
{
    // One speck per about 18 square units, between 80 and 4500: a 100 x 60 plate gets 330, and NaN
    // gives 80.
    const double n = std::floor (static_cast<double> (plateWidth) * static_cast<double> (plateHeight) * 0.055);
    return n > 80.0 ? (n < 4500.0 ? static_cast<int> (n) : 4500) : 80;
}

TexturePlan texturePlan (int band, float plateWidth, float plateHeight, float patina)
{
    TexturePlan plan;
    // A zero, negative or NaN size yields an empty plan.
    if (! (plateWidth > 0.0f && plateHeight > 0.0f))
        return plan;

    TextureRandom random (textureSeed (band));
    const float shorter = std::min (plateWidth, plateHeight);
    plan.blotches.reserve (100);
    for (int i = 0; i < 100; ++i)
    {
        // Every value comes from one generator in a fixed order, blotches before specks, so adding
        // or moving a draw shifts every value after it.
        const float u = random.nextFloat();
        const float v = random.nextFloat();
        const float edge = std::min ({ u, 1.0f - u, v, 1.0f - v });
        const float nearEdge = std::max (1.0f - edge / 0.18f, 0.0f);
        const float low = std::max ((v - 0.55f) / 0.45f, 0.0f);
        // Blotches strengthen quadratically within 18% of an edge and linearly in the lower 45%,
        // all scaled by patina. With u = 0.05 and v = 0.5, nearEdge is about 0.72 and alpha about
        // 0.17 times patina.
        const float alpha = (0.06f * low + 0.28f * nearEdge * nearEdge + 0.025f) * patina;
        const float radius = (0.14f * random.nextFloat() + 0.035f) * shorter;
        plan.blotches.push_back ({ u * plateWidth, v * plateHeight, radius, alpha });
    }

    const int specks = textureSpeckCount (plateWidth, plateHeight);
    plan.specks.reserve (static_cast<size_t> (specks));
    for (int i = 0; i < specks; ++i)
    {
        const float alpha = (0.18f * random.nextFloat() + 0.08f) * patina;
        const float x = random.nextFloat() * plateWidth;
        const float y = random.nextFloat() * plateHeight;
        const float width = 0.65f * random.nextFloat() + 0.3f;
        // A speck's height is 0.65 of its width.
        plan.specks.push_back ({ x, y, width, 0.65f * width, alpha });
    }
    return plan;
}

} // namespace quelvane::plate
