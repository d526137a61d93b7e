#pragma once

#include <functional>

namespace quelvane
{

// For where exactness is the point: a signal that is truly zero, a value the code itself set to a
// constant, a setting that changed at all. Spelled out so that -Wfloat-equal still flags every
// comparison that should have had a tolerance.
template <typename T>
constexpr bool exactlySame (T a, T b) noexcept
{
    return std::equal_to<T>() (a, b);
}

template <typename T>
constexpr bool isExactlyZero (T v) noexcept
{
    return exactlySame (v, T {});
}

} // namespace quelvane
