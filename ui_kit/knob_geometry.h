#pragma once

#include <algorithm>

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
};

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

} // namespace vexo_ui
