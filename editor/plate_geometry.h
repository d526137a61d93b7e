#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The plate drawings' geometry and maths, free of the framework so that they are tested by number and
// shared by the plate view and the thumbnails.
namespace quelvane::plate
{

struct Point
{
    float x = 0.0f, y = 0.0f;
};

struct Rect
{
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    bool isEmpty() const noexcept { return ! (w > 0.0f && h > 0.0f); }
    float right() const noexcept { return x + w; }
    float bottom() const noexcept { return y + h; }
    // Exactly: a cached drawing is kept for the very rectangle it was drawn in.
    bool operator== (const Rect& o) const noexcept
    {
        const std::equal_to<float> same;
        return same (x, o.x) && same (y, o.y) && same (w, o.w) && same (h, o.h);
    }
    bool operator!= (const Rect& o) const noexcept { return ! operator== (o); }
};

enum class PlateHandle : int
{
    None = 0,
    Driver = 1,
    PickupLeft = 2,
    PickupRight = 3,
    Water = 4
};

constexpr float minPosition = 0.05f;
constexpr float maxPosition = 0.95f;
constexpr float grabRadius = 20.0f;

// The plate view's plate: scaled by size, shaped by aspect, centred in a component of this size.
Rect viewPlate (float componentWidth, float componentHeight, float size, float shape) noexcept;

// The thumbnail's miniature in a card of this width.
Rect miniaturePlate (float cardWidth, float size, float shape) noexcept;

// Where a plate-relative position (0 = left or top edge, 1 = right or bottom) sits.
Point handleCentre (Rect plate, float x, float y) noexcept;

// The handle within reach of the pointer, the nearest one; equal distances prefer the water pool,
// then the right pickup, the left pickup and the driver. Centres are indexed by handle - 1.
PlateHandle hitTest (Point pointer, const Point (&centres)[4]) noexcept;

// The plate-relative position under the pointer, kept off the plate's edges.
Point dragPosition (Rect plate, Point pointer) noexcept;

// The point the water sloshes towards: the same sideways shift the engine's second water coupling uses.
float sloshPartner (float poolX) noexcept;

// The slosh blob between the pool and its partner at a smoothed slosh position.
float sloshBlobX (float poolX, float smoothedPosition) noexcept;

// A rounded rectangle whose edges ripple less the stiffer the plate is; the ripple fades out towards
// each corner. Closed polygon: the last point joins the first.
std::vector<Point> plateOutline (int samplesPerWave, Rect area, float stiffness, float amplitude, float wavelength);

// Sideways bend of the plate view's grain line at x.
float grainBend (float x, float stiffness) noexcept;

// The thumbnail's grain rows, one polyline each.
std::vector<std::vector<Point>> miniatureGrainRows (Rect miniature, float stiffness);

// 0-1: how strongly the plate view's rim glows for the global decay, band trim and metal decay factor.
float decayGlow (float decay, float bandDecay, float metalDecayFactor) noexcept;

// Fill fractions of the thumbnail's trim bars.
float decayBarFraction (float bandDecay) noexcept;
float levelBarFraction (float level) noexcept;

// A metal choice as stored from its parameter.
int materialIndex (float value) noexcept;

// 8-bit colour channel of a 0-1 component.
std::uint8_t colourByte (float component) noexcept;

// Peak alpha of the travelling highlight.
float highlightStrength (float roughness, float shine, float stiffness) noexcept;

// How far the travelling highlight's centre may move before any pixel it covers changes by half an
// 8-bit level: its steepest stops (half its strength over a fifth of its length) over the shortest
// length it can have, twice its half width. Moves below this are left undrawn.
float highlightStill (float halfWidth, float strength) noexcept;

// The framework's 48-bit linear congruential generator, so a band's texture is the same everywhere.
class TextureRandom
{
public:
    explicit TextureRandom (std::int64_t seed) noexcept : state (static_cast<std::uint64_t> (seed)) {}

    std::uint32_t nextBits() noexcept
    {
        state = (state * 25214903917ULL + 11ULL) & 0xffffffffffffULL;
        return static_cast<std::uint32_t> (state >> 16);
    }

    float nextFloat() noexcept
    {
        const float f = static_cast<float> (nextBits()) * (1.0f / 4294967296.0f);
        return f < 0.9999999f ? f : 0.9999999f;
    }

private:
    std::uint64_t state;
};

std::int64_t textureSeed (int band) noexcept;

// Patina: soft blotches, heavier near the edges and towards the bottom, then fine specks. Positions
// and sizes are in plate coordinates (origin at the plate's top-left corner).
struct TextureBlotch
{
    float x, y, radius, alpha;
};

struct TextureSpeck
{
    float x, y, width, height, alpha; // centre, size
};

struct TexturePlan
{
    std::vector<TextureBlotch> blotches;
    std::vector<TextureSpeck> specks;
};

int textureSpeckCount (float plateWidth, float plateHeight) noexcept;
TexturePlan texturePlan (int band, float plateWidth, float plateHeight, float patina);

} // namespace quelvane::plate
