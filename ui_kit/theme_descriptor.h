#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace vexo_ui
{

// One named theme: colours by role, one colour per band, a knob style and a font family.
struct ThemeDescriptor
{
    // Rotary drawing styles; any other value draws nothing.
    enum KnobStyle : juce::int32
    {
        arc = 0,
        cream = 1,
        segmented = 2,
        brass = 3
    };

    juce::String id;
    juce::String name;

    juce::Colour background;
    juce::Colour header;
    juce::Colour surface; // controls and panels
    juce::Colour outline;
    juce::Colour text; // text on surfaces
    juce::Colour textDim;
    juce::Colour textStrong;
    juce::Colour backgroundText; // text straight on the background
    juce::Colour backgroundTextDim;
    juce::Colour accent;
    juce::Colour accentAlt;
    juce::Colour alert;
    juce::Colour knobTrack;
    juce::Colour knobPointer;
    juce::Colour water;
    std::array<juce::Colour, 4> bandColours {};

    juce::int32 knobStyle = 0;
    juce::String fontFamily { "HankenGrotesk" };
};

// Every field alike: the same look.
bool operator== (const ThemeDescriptor&, const ThemeDescriptor&) noexcept;
inline bool operator!= (const ThemeDescriptor& a, const ThemeDescriptor& b) noexcept { return ! (a == b); }

ThemeDescriptor vexoModern();
ThemeDescriptor spaceAge66();
ThemeDescriptor neonGrid86();
ThemeDescriptor driftwood77();
ThemeDescriptor nightwire();
ThemeDescriptor brasswork();
ThemeDescriptor vexoSteel();
ThemeDescriptor vexoBronze();

// The eight themes in menu order, built once; the first is the default.
const std::vector<ThemeDescriptor>& builtInThemes();
const ThemeDescriptor& defaultTheme();
// Exact, case-sensitive match on the id; anything else gives the default.
const ThemeDescriptor& themeById (const juce::String& id);

} // namespace vexo_ui
