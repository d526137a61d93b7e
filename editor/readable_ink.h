#pragma once

#include "contrast.h"
#include "theme_descriptor.h"
#include "vexo_look_and_feel.h"

namespace quelvane
{

// Text on a surface in the theme's accent where it reads (4.5:1), lightened by `brighten`; else the
// strongest text colour where that reads; else whichever reads better, the accent on a tie.
inline juce::Colour readableInk (const vexo_ui::ThemeDescriptor& theme, float brighten) noexcept
{
    return vexo_ui::firstReadable ({ theme.accent.brighter (brighten), theme.textStrong }, theme.surface);
}

// Dimmed text (an idle M or S, a caption, the unlit lamp's word): the ink laid over its background
// at the given alpha, raised only as far as it must be to reach `target`; opaque, so what is drawn is
// what was measured. Small text loses to anti-aliasing, so the target is 4.5:1 with headroom: 5:1
// for bold, 7:1 to 8:1 for plain text of 11 units or less, whose strokes never cover a whole pixel.
inline juce::Colour dimmedInk (juce::Colour ink, juce::uint8 alpha, juce::Colour background, double target = 5.0) noexcept
{
    for (int a = alpha; a < 255; ++a)
        if (const auto dim = background.overlaidWith (ink.withAlpha (static_cast<juce::uint8> (a)));
            vexo_ui::contrast::ratio (dim, background) >= target)
            return dim;
    return background.overlaidWith (ink.withAlpha (static_cast<juce::uint8> (255)));
}

// The theme's text dimmed on its surface.
inline juce::Colour readableDimInk (const vexo_ui::ThemeDescriptor& theme, juce::uint8 alpha) noexcept
{
    return dimmedInk (theme.text, alpha, theme.surface);
}

} // namespace quelvane
