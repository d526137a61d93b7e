#pragma once

#include "exact_float.h"

namespace quelvane
{

// One step of a one-pole glide towards its target. Float rounding can leave a glide resting short of
// its target, where a step no longer moves it, by an amount that depends on the path it took; there
// it lands on the target, so a glide ends exactly where the same value set directly starts.
inline float glideStep (float current, float target, float coefficient) noexcept
{
    const float next = (current - target) * coefficient + target;
    return exactlySame (next, current) ? target : next;
}

} // namespace quelvane
