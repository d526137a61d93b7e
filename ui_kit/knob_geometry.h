#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

namespace vexo_ui
{

// Where a rotary knob sits in its slider bounds, shared by every knob style. Angles in radians,
// 0 up and growing clockwise, as the framework's arcs.
struct KnobGeometry
{
    float cx = 0.0f, cy = 0.0f;
    float size = 0.0f; // side of the square the knob is centred in
    float radius = 0.0f; // R: the knob face, inside a ring of 0.14 * size
    float angle = 0.0f; // of the value
    float origin = 0.0f; // where the value arc starts: the start angle, or the centre of a bipolar range
};

// A range symmetric around 0 (tilt, -1 to 1) is bipolar: its arc grows from the centre, so a flat
// setting shows no arc rather than half of one.
inline bool isBipolar (double minimum, double maximum) noexcept
{
    return minimum < 0.0 && maximum > 0.0 && std::abs (minimum + maximum) <= 1e-6 * (maximum - minimum);
}

inline KnobGeometry knobGeometry (int x, int y, int width, int height, float sliderPos, float startAngle,
                                  float endAngle) noexcept
{
    KnobGeometry g;
    const float w = std::max (0.0f, static_cast<float> (width) - 4.0f);
    const float h = std::max (0.0f, static_cast<float> (height) - 4.0f);
    g.cx = static_cast<float> (x) + 2.0f + w * 0.5f;
    g.cy = static_cast<float> (y) + 2.0f + h * 0.5f;
    g.size = std::min (w, h);
    const float ring = 0.14f * g.size;
    g.radius = std::max (g.size - 2.0f * ring, 0.0f) * 0.5f;
    g.angle = startAngle + sliderPos * (endAngle - startAngle);
    g.origin = startAngle;
    return g;
}

// The segmented style cuts the sweep into this many segments; one is lit once the value reaches
// its middle.
constexpr int knobSegments = 22;

inline bool segmentLit (int segment, float angle, float startAngle, float endAngle) noexcept
{
    const float width = (endAngle - startAngle) / static_cast<float> (knobSegments);
    return angle >= startAngle + (static_cast<float> (segment) - 0.5f) * width;
}

// From a bipolar knob's centre: lit when its middle lies between the origin and the value.
inline bool segmentLit (int segment, float angle, float startAngle, float endAngle, float origin) noexcept
{
    // Exactly: a knob that is not bipolar passes its start angle itself as the origin.
    if (std::equal_to<float>() (origin, startAngle))
        return segmentLit (segment, angle, startAngle, endAngle);
    const float width = (endAngle - startAngle) / static_cast<float> (knobSegments);
    const float middle = startAngle + (static_cast<float> (segment) - 0.5f) * width;
    return std::min (origin, angle) <= middle && middle <= std::max (origin, angle);
}

// The brass style's scale: nine ticks, lit once the value reaches them (with a little slack, so the
// end of the range lights the last one).
constexpr int brassTicks = 9;

inline float brassTickAngle (int tick, float startAngle, float endAngle) noexcept
{
    return startAngle + static_cast<float> (tick) / 8.0f * (endAngle - startAngle);
}

inline bool brassTickLit (int tick, float angle, float startAngle, float endAngle) noexcept
{
    return angle + 0.001f >= brassTickAngle (tick, startAngle, endAngle);
}

// From a bipolar knob's centre: the centre tick and those between it and the value.
inline bool brassTickLit (int tick, float angle, float startAngle, float endAngle, float origin) noexcept
{
    if (std::equal_to<float>() (origin, startAngle)) // as segmentLit
        return brassTickLit (tick, angle, startAngle, endAngle);
    const float at = brassTickAngle (tick, startAngle, endAngle);
    return std::min (origin, angle) - 0.001f <= at && at <= std::max (origin, angle) + 0.001f;
}

} // namespace vexo_ui
