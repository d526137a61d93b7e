#pragma once

#include "contrast.h"
#include "theme_descriptor.h"

namespace quelvane
{

// Text on a surface in the theme's accent where it reads (4.5:1), lightened by `brighten`; else the
// strongest text colour where that reads; else whichever reads better, the accent on a tie.
inline juce::Colour readableInk (const vexo_ui::ThemeDescriptor& theme, float brighten) noexcept
{
    const auto lightAccent = theme.accent.brighter (brighten);
    const double accentRatio = vexo_ui::contrast::ratio (lightAccent, theme.surface);
    const double strongRatio = vexo_ui::contrast::ratio (theme.textStrong, theme.surface);
    if (accentRatio >= 4.5)
        return lightAccent;
    if (strongRatio >= 4.5)
        return theme.textStrong;
    return accentRatio >= strongRatio ? lightAccent : theme.textStrong;
}

} // namespace quelvane
