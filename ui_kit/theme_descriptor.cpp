/*
 * Defines the eight built-in themes as factory functions that each assign every field of a fresh
 * ThemeDescriptor. It gathers them into one list that is built on first use and lives until the
 * program ends, so defaultTheme and themeById can return references into it. Lookup is by id, and
 * the first list entry is the fallback. Equality covers every field, so a cached drawing such as
 * ThemedBackdrop can tell from one comparison whether anything it drew from has changed.
 */
#include "theme_descriptor.h"

#include <tuple>

namespace vexo_ui
{

// Compares id and name, then the fifteen role colours, the four band colours, the knob style and
// the font family. That is every field of the struct, so two descriptors that differ only in id
// are unequal even with identical colours.
bool operator== (const ThemeDescriptor& a, const ThemeDescriptor& b) noexcept
{
    // std::tie makes a tuple of references, so the two tuples compare member by member in the
    // listed order without copying any Colour. Building both tuples from one lambda keeps the
    // field lists for a and b identical.
    const auto colours = [] (const ThemeDescriptor& t) {
        return std::tie (t.background, t.header, t.surface, t.outline, t.text, t.textDim, t.textStrong, t.backgroundText,
                         t.backgroundTextDim, t.accent, t.accentAlt, t.alert, t.knobTrack, t.knobPointer, t.water);
    };
    // The && chain short-circuits left to right, so a differing id ends the comparison before any
    // colour is read.
    return a.id == b.id && a.name == b.name && colours (a) == colours (b) && a.bandColours == b.bandColours
           && a.knobStyle == b.knobStyle && a.fontFamily == b.fontFamily;
}

// Each factory starts from a default-constructed descriptor and assigns every field explicitly, so
// its result does not depend on the struct's member defaults.
ThemeDescriptor vexoModern()
{
    ThemeDescriptor t;
    // The id is what themeById matches, case-sensitively; the name is only for display.
    t.id = "vexoModern";
    t.name = "VexoModern";
    t.background = juce::Colour (0xff16151au);
    t.header = juce::Colour (0xff1c1b23u);
    t.surface = juce::Colour (0xff201f28u);
    t.outline = juce::Colour (0xff34313fu);
    t.text = juce::Colour (0xffcbc8d4u);
    t.textDim = juce::Colour (0xff8c8794u);
    t.textStrong = juce::Colour (0xffe8e6efu);
    t.backgroundText = juce::Colour (0xffe8e6efu);
    t.backgroundTextDim = juce::Colour (0xff9a95a6u);
    t.accent = juce::Colour (0xff7c6cffu);
    t.accentAlt = juce::Colour (0xff38d9c4u);
    t.alert = juce::Colour (0xffdf645du);
    t.knobTrack = juce::Colour (0xff34313fu);
    t.knobPointer = juce::Colour (0xffd7d3eau);
    t.water = juce::Colour (0xff5aa0b0u);
    // The brace list fills the four-element std::array in order; a shorter list would leave the
    // remaining entries default-constructed.
    t.bandColours = { juce::Colour (0xff6c7cffu), juce::Colour (0xff38d9c4u), juce::Colour (0xffe0b23au), juce::Colour (0xffe06a8au) };
    // 0 is ThemeDescriptor::arc, the style drawn with a track arc, a value arc and a shaded disc.
    t.knobStyle = 0;
    t.fontFamily = "HankenGrotesk";
    return t;
}

// Here the id and the display name differ: the name carries spaces and an apostrophe, so only the
// id is usable for lookup.
ThemeDescriptor spaceAge66()
{
    ThemeDescriptor t;
    t.id = "spaceAge66";
    t.name = "Space Age '66";
    t.background = juce::Colour (0xffcdc8bau);
    t.header = juce::Colour (0xffe4dfd0u);
    t.surface = juce::Colour (0xffeee9dcu);
    t.outline = juce::Colour (0xff5b6868u);
    t.text = juce::Colour (0xff202a2bu);
    t.textDim = juce::Colour (0xff66706eu);
    t.textStrong = juce::Colour (0xff141c1du);
    t.backgroundText = juce::Colour (0xff202a2bu);
    t.backgroundTextDim = juce::Colour (0xff475553u);
    t.accent = juce::Colour (0xffdf5d32u);
    t.accentAlt = juce::Colour (0xff238f83u);
    t.alert = juce::Colour (0xffb83e2bu);
    t.knobTrack = juce::Colour (0xff9a978au);
    t.knobPointer = juce::Colour (0xff3a3a34u);
    t.water = juce::Colour (0xff2a9487u);
    t.bandColours = { juce::Colour (0xff315fa8u), juce::Colour (0xff2a9487u), juce::Colour (0xffd2a12bu), juce::Colour (0xffdf5d32u) };
    t.knobStyle = 0;
    t.fontFamily = "JosefinSans";
    return t;
}

ThemeDescriptor neonGrid86()
{
    ThemeDescriptor t;
    t.id = "neonGrid86";
    t.name = "Neon Grid '86";
    t.background = juce::Colour (0xff0b0b14u);
    t.header = juce::Colour (0xff140d1fu);
    t.surface = juce::Colour (0xff160e22u);
    t.outline = juce::Colour (0xff3a2150u);
    t.text = juce::Colour (0xfff4e8ffu);
    t.textDim = juce::Colour (0xffa883c9u);
    t.textStrong = juce::Colour (0xffffffffu);
    t.backgroundText = juce::Colour (0xfff4e8ffu);
    t.backgroundTextDim = juce::Colour (0xffb79ad4u);
    t.accent = juce::Colour (0xffff2e88u);
    t.accentAlt = juce::Colour (0xff20e6ffu);
    t.alert = juce::Colour (0xffff3d68u);
    t.knobTrack = juce::Colour (0xff3a2150u);
    t.knobPointer = juce::Colour (0xff20e6ffu);
    t.water = juce::Colour (0xff20e6ffu);
    t.bandColours = { juce::Colour (0xffff2e88u), juce::Colour (0xff20e6ffu), juce::Colour (0xffffd23eu), juce::Colour (0xff8cff5au) };
    t.knobStyle = 0;
    t.fontFamily = "Orbitron";
    return t;
}

// This theme sets backgroundText apart from text, because text is drawn on surface and
// backgroundText straight on background, and one ink cannot be assumed to read on both.
ThemeDescriptor driftwood77()
{
    ThemeDescriptor t;
    t.id = "driftwood77";
    t.name = "Driftwood '77";
    t.background = juce::Colour (0xff38271au);
    t.header = juce::Colour (0xff4a3524u);
    t.surface = juce::Colour (0xffe8dcc0u);
    t.outline = juce::Colour (0xff6f5334u);
    t.text = juce::Colour (0xff2a1f16u);
    t.textDim = juce::Colour (0xff7a6041u);
    t.textStrong = juce::Colour (0xff1a120bu);
    t.backgroundText = juce::Colour (0xffefe4c8u);
    t.backgroundTextDim = juce::Colour (0xffcbb98fu);
    t.accent = juce::Colour (0xffd2691eu);
    t.accentAlt = juce::Colour (0xff7a8c3au);
    t.alert = juce::Colour (0xffb5432au);
    t.knobTrack = juce::Colour (0xff8a6a44u);
    t.knobPointer = juce::Colour (0xff3a2a1cu);
    t.water = juce::Colour (0xff4a7c74u);
    t.bandColours = { juce::Colour (0xffc65a2eu), juce::Colour (0xff7a8c3au), juce::Colour (0xffd9a441u), juce::Colour (0xff4a7c74u) };
    // 1 is ThemeDescriptor::cream, whose face colours are fixed in the drawing code; only the
    // track, accent and pointer come from this descriptor.
    t.knobStyle = 1;
    t.fontFamily = "Bitter";
    return t;
}

ThemeDescriptor nightwire()
{
    ThemeDescriptor t;
    t.id = "nightwire";
    t.name = "Nightwire";
    t.background = juce::Colour (0xff05080eu);
    t.header = juce::Colour (0xff081018u);
    t.surface = juce::Colour (0xff0b1622u);
    t.outline = juce::Colour (0xff0e3a44u);
    t.text = juce::Colour (0xffd7f6ffu);
    t.textDim = juce::Colour (0xff6fa6b4u);
    t.textStrong = juce::Colour (0xffffffffu);
    t.backgroundText = juce::Colour (0xffd7f6ffu);
    t.backgroundTextDim = juce::Colour (0xff7fb8c6u);
    t.accent = juce::Colour (0xff00f0ffu);
    t.accentAlt = juce::Colour (0xffff3d81u);
    t.alert = juce::Colour (0xffff3d68u);
    t.knobTrack = juce::Colour (0xff0e3a44u);
    t.knobPointer = juce::Colour (0xff00f0ffu);
    t.water = juce::Colour (0xff00f0ffu);
    t.bandColours = { juce::Colour (0xff00f0ffu), juce::Colour (0xffff3d81u), juce::Colour (0xffffc24bu), juce::Colour (0xff8cff5au) };
    // 2 is ThemeDescriptor::segmented: the value arc is split into separate lit and unlit
    // segments.
    t.knobStyle = 2;
    t.fontFamily = "ChakraPetch";
    return t;
}

ThemeDescriptor brasswork()
{
    ThemeDescriptor t;
    t.id = "brasswork";
    t.name = "Brasswork";
    t.background = juce::Colour (0xff241811u);
    t.header = juce::Colour (0xff3a2b1au);
    t.surface = juce::Colour (0xffc9a24bu);
    t.outline = juce::Colour (0xff6e4e1eu);
    t.text = juce::Colour (0xff241812u);
    t.textDim = juce::Colour (0xff5c4423u);
    t.textStrong = juce::Colour (0xff1a1109u);
    t.backgroundText = juce::Colour (0xfff1dfc1u);
    t.backgroundTextDim = juce::Colour (0xffc9b48cu);
    t.accent = juce::Colour (0xff7a3f1au);
    t.accentAlt = juce::Colour (0xff3f6b2eu);
    t.alert = juce::Colour (0xffa83a24u);
    t.knobTrack = juce::Colour (0xff6e4e1eu);
    t.knobPointer = juce::Colour (0xff2a1c0eu);
    t.water = juce::Colour (0xff3f6b2eu);
    t.bandColours = { juce::Colour (0xff7a3f1au), juce::Colour (0xff3f6b2eu), juce::Colour (0xffa9791fu), juce::Colour (0xff63432au) };
    // 3 is ThemeDescriptor::brass, with tick marks outside the face and a fixed-colour gradient
    // face.
    t.knobStyle = 3;
    t.fontFamily = "EBGaramond";
    return t;
}

// The id and name differ here as well, and the font family is shared with nightwire, so both
// resolve to the same cached typeface slot.
ThemeDescriptor vexoSteel()
{
    ThemeDescriptor t;
    t.id = "vexoSteel";
    t.name = "Brushed Steel";
    t.background = juce::Colour (0xff15181cu);
    t.header = juce::Colour (0xff1f242au);
    t.surface = juce::Colour (0xffbcc6cdu);
    t.outline = juce::Colour (0xff58646eu);
    t.text = juce::Colour (0xff191f24u);
    t.textDim = juce::Colour (0xff4d5860u);
    t.textStrong = juce::Colour (0xff0e1216u);
    t.backgroundText = juce::Colour (0xffd4dce2u);
    t.backgroundTextDim = juce::Colour (0xff87939du);
    t.accent = juce::Colour (0xff2f6d94u);
    t.accentAlt = juce::Colour (0xffcf9a3eu);
    t.alert = juce::Colour (0xffc24a30u);
    t.knobTrack = juce::Colour (0xff66727cu);
    t.knobPointer = juce::Colour (0xff12161au);
    t.water = juce::Colour (0xff3a7f93u);
    t.bandColours = { juce::Colour (0xff2f6d94u), juce::Colour (0xffcf9a3eu), juce::Colour (0xff4f9e8cu), juce::Colour (0xff9c6b3fu) };
    // Cream style again, as in driftwood77; knob styles are not unique to one theme.
    t.knobStyle = 1;
    t.fontFamily = "ChakraPetch";
    return t;
}

ThemeDescriptor vexoBronze()
{
    ThemeDescriptor t;
    t.id = "vexoBronze";
    t.name = "Aged Bronze";
    t.background = juce::Colour (0xff191309u);
    t.header = juce::Colour (0xff271d10u);
    t.surface = juce::Colour (0xffb28c3du);
    t.outline = juce::Colour (0xff67491fu);
    t.text = juce::Colour (0xff211809u);
    t.textDim = juce::Colour (0xff4f3914u);
    t.textStrong = juce::Colour (0xff140e04u);
    t.backgroundText = juce::Colour (0xffe7d1a0u);
    t.backgroundTextDim = juce::Colour (0xffbfa165u);
    t.accent = juce::Colour (0xff9c5a1eu);
    t.accentAlt = juce::Colour (0xff4e916bu);
    t.alert = juce::Colour (0xffb5432au);
    t.knobTrack = juce::Colour (0xff67491fu);
    t.knobPointer = juce::Colour (0xff231605u);
    t.water = juce::Colour (0xff4e916bu);
    t.bandColours = { juce::Colour (0xff9c5a1eu), juce::Colour (0xff4e916bu), juce::Colour (0xffcf9f34u), juce::Colour (0xff6b4526u) };
    t.knobStyle = 3;
    t.fontFamily = "Bitter";
    return t;
}

// A function-local static is initialised once, on the first call, and C++11 makes that
// initialisation thread-safe. The order here is the menu order, and index 0 is what defaultTheme
// and every failed lookup return. A theme that is not listed here can never be found by themeById.
const std::vector<ThemeDescriptor>& builtInThemes()
{
    static const std::vector<ThemeDescriptor> themes { vexoModern(), spaceAge66(), neonGrid86(), driftwood77(),
                                                       nightwire(), brasswork(), vexoSteel(), vexoBronze() };
    return themes;
}

const ThemeDescriptor& defaultTheme()
{
    // front() is valid because the list always holds eight entries.
    return builtInThemes().front();
}

// Does a linear search with juce::String equality, which is case-sensitive. An unknown or empty id
// returns the default, so callers always receive a valid reference. For example, "nightwire"
// returns the fifth entry, while "Nightwire" (the display name) falls back to vexoModern.
const ThemeDescriptor& themeById (const juce::String& id)
{
    for (const auto& theme : builtInThemes())
        if (theme.id == id)
            return theme;
    return defaultTheme();
}

} // namespace vexo_ui
