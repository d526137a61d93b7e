#pragma once

namespace quelvane::fine
{

// With the fine key (Shift) held, a drag or a wheel turn moves a control this much of its usual way.
constexpr float ratio = 0.1f;

// Where a control should see the pointer during a drag: every move counts a tenth while the fine key
// is held, so pressing or letting go of it mid-drag moves nothing by itself.
struct DragTracker
{
    float realX = 0.0f, realY = 0.0f;
    float seenX = 0.0f, seenY = 0.0f;

    void start (float x, float y) noexcept
    {
        realX = seenX = x;
        realY = seenY = y;
    }

    void move (float x, float y, bool fineKeyDown) noexcept
    {
        const float scale = fineKeyDown ? ratio : 1.0f;
        seenX += (x - realX) * scale;
        seenY += (y - realY) * scale;
        realX = x;
        realY = y;
    }
};

} // namespace quelvane::fine
