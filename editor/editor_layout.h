#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quelvane::layout
{

// Every control lives in a fixed 1000 x 782 space that the window scales uniformly by its width.
constexpr int width = 1000;
constexpr int height = 782;
constexpr double minZoom = 0.7;
constexpr double maxZoom = 2.0;

struct Box
{
    int x, y, w, h;
    constexpr int right() const noexcept { return x + w; }
    constexpr bool operator== (const Box& other) const noexcept
    {
        return x == other.x && y == other.y && w == other.w && h == other.h;
    }
};

// A box's place inside another, for a section that lays its children out in its own coordinates.
constexpr Box within (const Box& outer, const Box& inner) noexcept
{
    return { inner.x - outer.x, inner.y - outer.y, inner.w, inner.h };
}

// The header bar along the top, its foot a one-unit rule.
constexpr Box header { 0, 0, width, 44 };
constexpr Box title { 16, 4, 176, 36 };
constexpr Box updateButton { 196, 10, 128, 24 };
constexpr Box updateStatus { 332, 8, 146, 28 };
constexpr Box inputMeter { 486, 10, 100, 24 };
constexpr Box outputMeter { 594, 10, 100, 24 };
constexpr Box limiterLamp { 702, 10, 56, 24 };
constexpr Box presetBar { 764, 8, 192, 28 };
constexpr Box helpButton { 966, 11, 22, 22 };
// The about box's arrow: short enough that the box can point up at the help button from below and
// still fit inside the window's right edge.
constexpr int aboutArrow = 10;

// The four panels: band plates (A), the focused plate (B), focused controls (C), global (D).
constexpr std::array<Box, 4> sections { Box { 12, 52, 976, 136 }, Box { 12, 196, 572, 276 }, Box { 592, 196, 396, 276 },
                                        Box { 12, 480, 976, 108 } };

// The cards' corners, and the sections that draw them: the bands (cards A-C) from the header's foot
// to the global card.
constexpr float cardCorner = 6.0f;
constexpr Box bandSection { 0, header.h, width, sections[3].y - header.h };
constexpr Box globalPanel = sections[3];

constexpr Box bandPlatesLabel { 24, 56, 92, 16 };
constexpr Box linkToggle { 120, 54, 124, 20 };
constexpr Box plateCountSelector { 254, 54, 139, 20 };
constexpr std::array<Box, 4> thumbnails { Box { 20, 77, 234, 100 }, Box { 262, 77, 234, 100 }, Box { 504, 77, 234, 100 },
                                          Box { 746, 77, 234, 100 } };

// Divider k (0-2) sits centred on the gap between thumbnails k and k + 1.
constexpr Box divider (int k) noexcept
{
    const auto& left = thumbnails[static_cast<size_t> (k)];
    const auto& right = thumbnails[static_cast<size_t> (k + 1)];
    return { (left.x + left.w + right.x) / 2 - 36, 173, 72, 22 };
}

// The rule under the thumbnails' cards, across them.
constexpr int thumbnailRuleY = 184;

constexpr Box plateTitle { 34, 199, 190, 18 };
// Beside the plate's title, in the focused band's colour.
constexpr Box focusMarker { 24, 202, 4, 10 };
constexpr Box applyMetalButton { 330, 197, 238, 22 };
constexpr Box plateView { 20, 218, 556, 224 };
constexpr Box hint { 24, 444, 548, 20 };

constexpr Box focusedControlsLabel { 604, 201, 180, 16 };

// The nine focused-band knobs, three to a row, filled row by row.
constexpr Box focusKnob (int index) noexcept
{
    constexpr int xs[] { 600, 726, 852 };
    constexpr int ws[] { 126, 126, 128 };
    constexpr int ys[] { 220, 300, 380 };
    return { xs[index % 3], ys[index / 3], ws[index % 3], 72 };
}

constexpr Box globalLabel { 24, 485, 100, 16 };

// The nine global knobs: eight of 106 units, the last one wider.
constexpr Box globalKnob (int index) noexcept
{
    return index < 8 ? Box { 20 + 106 * index, 502, 106, 80 } : Box { 868, 502, 112, 80 };
}

constexpr Box sidechainPanel { 12, 596, 976, 150 };

// The strip under the sidechain card: undo and redo at the left, A/B compare at the right.
constexpr Box editStrip { 0, sidechainPanel.y + sidechainPanel.h, width, height - (sidechainPanel.y + sidechainPanel.h) };
constexpr Box undoButton { 20, 752, 72, 24 };
constexpr Box redoButton { 98, 752, 72, 24 };
constexpr Box compareA { 792, 752, 32, 24 };
constexpr Box compareB { 828, 752, 32, 24 };
constexpr Box compareCopy { 866, 752, 122, 24 };

// The zoom a window opens at: the instance's own, else the user's last, else 1; kept in 0.7-2.
// Anything not a positive finite number counts as absent.
inline double restoredZoom (double stateZoom, double settingsZoom) noexcept
{
    double z = std::isfinite (stateZoom) && stateZoom > 0.0 ? stateZoom
                                                            : (std::isfinite (settingsZoom) && settingsZoom > 0.0 ? settingsZoom : 1.0);
    z = std::min (z, maxZoom);
    return z < minZoom ? minZoom : z;
}

struct Size
{
    int w, h;
};

inline Size sizeForZoom (double zoom) noexcept
{
    return { static_cast<int> (std::lround (width * zoom)), static_cast<int> (std::lround (height * zoom)) };
}

// Doubles equal within the smallest normal double or a relative epsilon, so a zoom read back from
// the width is not written again for a rounding difference.
inline bool nearlyEqual (double a, double b) noexcept
{
    const double difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
           || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// The zoom menu's items, in order, each named by its percentage.
constexpr std::array<double, 6> menuZooms { 0.7, 0.85, 1.0, 1.25, 1.5, 2.0 };

inline int zoomPercent (double zoom) noexcept
{
    return static_cast<int> (std::lround (zoom * 100.0));
}

// What a window's title bar and its host's or the app's own bar take above the editor: a zoom fits
// the screen only with room for them, or the window's top or foot ends up out of reach.
constexpr int windowChromeHeight = 48;

inline bool zoomFits (double zoom, int areaWidth, int areaHeight) noexcept
{
    const auto size = sizeForZoom (zoom);
    return size.w <= areaWidth && size.h + windowChromeHeight <= areaHeight;
}

// The largest zoom that fits the area; the smallest zoom when none does, as nothing smaller exists.
inline double largestFittingZoom (int areaWidth, int areaHeight) noexcept
{
    const double z = std::min (areaWidth / static_cast<double> (width),
                               (areaHeight - windowChromeHeight) / static_cast<double> (height));
    return std::clamp (z, minZoom, maxZoom);
}

// The link bar joins the centres of the first and the last active thumbnail, in the free rows
// between the link toggle's foot (73) and the cards' tops (77), with a stub down into each card.
constexpr Box linkBar { 0, 74, 0, 2 };

inline int thumbnailCentre (int band) noexcept
{
    const auto& t = thumbnails[static_cast<size_t> (band)];
    return t.x + t.w / 2;
}

} // namespace quelvane::layout
