/*
 * Holds one constant table describing every parameter, built at compile time from two text tables:
 * one of plug-in-wide parameters and one of per-band fields. CatalogueBuilder walks both tables in
 * a fixed interleaved order, so the rows come out as 19 global rows plus 20 fields for each of the
 * four bands. A ParameterHandle is a position in that table. Lookups by ID, by band and field, and
 * the named handles in param all scan the same table. Any too-long text, unknown ID or wrong total
 * makes constant evaluation fail, so such mistakes stop the build.
 */
#pragma once

// Every parameter once: its ID (the key of saved states, presets, programs and host automation),
// name, range, default, unit and the words its control shows. The layout, the engine settings
// reader, the editor, the tools and the factory programs all read these rows. No framework here:
// the factory program table and the engine's benchmarks use it too.

#include <array>
#include <cstddef>
#include <iterator>
#include <stdexcept>

namespace quelvane
{

// bandCount bounds every band index and the ID digit; bandNames supply the start of each band
// row's name, so band 0's decay row is named "Low Decay".
inline constexpr int bandCount = 4;
inline constexpr const char* bandNames[bandCount] = { "Low", "Lo-Mid", "Hi-Mid", "High" };

// These are the Material field's choice items, so its default index 0 selects "Steel".
inline constexpr int metalCount = 6;
inline constexpr const char* metalNames[metalCount] = { "Steel", "Aluminum", "Titanium", "Brass", "Copper", "Bronze" };

// The parameters each band has once. Its ID is "band" + band number 1-4 + the field's suffix.
enum class BandField
{
    // The enumerator values index bandFields and define the ranges that bands() walks. Inserting a
    // member shifts which fields each bands() call in build() emits, and so shifts host order.
    decay,
    level,
    size,
    stiffness,
    shape,
    driverX,
    driverY,
    pickLX,
    pickLY,
    pickRX,
    pickRY,
    waterX,
    waterY,
    water,
    orbit,
    whoop,
    drift,
    material,
    mute,
    solo
};
// Must match the enumerator count: bandFields is sized by it, and fieldsInEnumOrder() checks each
// entry against its index.
inline constexpr int bandFieldCount = 20;

// A toggle row has the range 0-1 with the two choices "Off" and "On", as built by toggle().
enum class ParameterKind
{
    continuous,
    choice,
    toggle // a choice of "Off" and "On"
};

// The ID and name are stored inline so that bandRow can compose them during constant evaluation;
// every other text field points at a string literal.
struct ParameterRow
{
    // Holds up to 15 characters plus the terminator; a longer ID makes copyText throw and the
    // build fail. The longest band ID, "band1Stiffness", has 14.
    char id[16];
    // Holds up to 23 characters plus the terminator, for example "Lo-Mid Pickup L X" at 17.
    char name[24];
    ParameterKind kind;
    float start, end; // plain units; a choice's first and last index
    float defaultValue; // plain units; a choice's index
    float midTravel; // the plain value at half travel; 0 for a straight range
    const char* unit;
    int version; // the release that brought it, as hosts key on it
    const char* const* choices; // a choice's item names, else null
    int choiceCount;
    const char* caption; // what its control is labelled
    const char* help; // the control's tooltip
    int bandIndex; // 0-3, or -1 for a parameter of the whole plug-in
    // Plug-in-wide rows are built with BandField::decay here, so check bandIndex before reading
    // this field.
    BandField field; // meaningful only with a band
};

// 19 plug-in-wide rows plus 20 fields times 4 bands gives 99; build() rejects any other total.
inline constexpr int parameterCount = 99;

// A parameter named by its place in the catalogue, which is also the host's parameter order.
struct ParameterHandle
{
    // The position in parameterCatalogue: mix is 0, the three crossovers are 3-5, inGain is 14.
    int index;

    // Defined after parameterCatalogue, because it reads that table.
    constexpr const ParameterRow& row() const;
    constexpr const char* id() const { return row().id; }
    constexpr bool operator== (ParameterHandle other) const { return index == other.index; }
    constexpr bool operator!= (ParameterHandle other) const { return index != other.index; }
};

// Found only in old saved states: "air" replaced it.
inline constexpr const char* retiredDecaySlopeId = "decaySlope";

namespace catalogue_detail
{
    // The part of a row that does not depend on its ID or text. The choice members default to
    // none, so continuous shapes leave them null and 0.
    struct Shape
    {
        ParameterKind kind;
        float start, end, defaultValue, midTravel;
        const char* unit;
        int version;
        const char* const* choices = nullptr;
        int choiceCount = 0;
    };

    inline constexpr const char* switchChoices[] = { "Off", "On" };
    inline constexpr const char* plateCountChoices[] = { "1", "2", "3", "4" };

    // A straight range with no unit; midTravel 0 marks it as unskewed.
    constexpr Shape linear (float start, float end, float defaultValue, int version = 1)
    {
        return { ParameterKind::continuous, start, end, defaultValue, 0.0f, "", version };
    }
    // midTravel is the value at half travel; for example, Decay spans 0.2-12 s and sits at 3 s
    // halfway.
    constexpr Shape skewed (float start, float end, float defaultValue, float midTravel, const char* unit, int version = 1)
    {
        return { ParameterKind::continuous, start, end, defaultValue, midTravel, unit, version };
    }
    // An Off/On switch defaulting to Off (index 0).
    constexpr Shape toggle (int version)
    {
        return { ParameterKind::toggle, 0.0f, 1.0f, 0.0f, 0.0f, "", version, switchChoices, 2 };
    }

    // One plug-in-wide parameter's text and shape; it becomes a row with bandIndex -1.
    struct GlobalText
    {
        const char* id;
        const char* name;
        Shape shape;
        const char* caption;
        const char* help;
    };

    // In host order; the band parameters go between them as the catalogue below says.
    inline constexpr GlobalText globals[] = {
        { "mix", "Mix", linear (0.0f, 1.0f, 0.35f), "Mix", "Wet / dry balance. This is your reverb amount." },
        { "decay", "Decay", skewed (0.2f, 12.0f, 3.0f, 3.0f, "s"), "Decay",
          "How long the plates ring out - the reverb tail length, in seconds." },
        { "air", "Air", linear (0.0f, 1.0f, 0.5f, 2), "Air",
          "How long the highs ring compared with the mids. Up is airy and shimmering, down is darker and warmer." },
        { "xover1", "Xover Low", skewed (20.0f, 20000.0f, 250.0f, 250.0f, "Hz"), "Low to lo-mid boundary",
          "Drag left/right, or double-click to enter Hz" },
        { "xover2", "Xover Mid", skewed (20.0f, 20000.0f, 1000.0f, 1000.0f, "Hz"), "Lo-mid to hi-mid boundary",
          "Drag left/right, or double-click to enter Hz" },
        { "xover3", "Xover High", skewed (20.0f, 20000.0f, 4000.0f, 4000.0f, "Hz"), "Hi-mid to high boundary",
          "Drag left/right, or double-click to enter Hz" },
        // band decay and level
        { "inGain", "Drive", linear (0.0f, 2.0f, 1.0f), "Drive",
          "How hard the input drives the plates. Higher is a thicker, more saturated resonance." },
        { "tilt", "Tilt", linear (-1.0f, 1.0f, 0.0f), "Tilt",
          "Spectral tilt of the wet signal. Left is warmer and darker, right is brighter, flat in the centre." },
        { "predelay", "Pre-Delay", skewed (0.0f, 250.0f, 0.0f, 60.0f, "ms"), "Pre-Delay",
          "Delay before the reverb begins, up to 250 ms - space between the dry sound and its tail." },
        { "wetLoCut", "Low Cut", skewed (20.0f, 250.0f, 35.0f, 60.0f, "Hz"), "Low Cut",
          "Rolls low rumble off the reverb input. Raise it to keep the tail clear of mud and boom." },
        // band plate fields
        { "sloshRate", "Slosh Rate", skewed (0.1f, 3.0f, 0.8f, 0.8f, "Hz"), "Slosh Rate",
          "How fast the water moves when the sound stirs it." },
        { "orbitRate", "Orbit Rate", skewed (0.02f, 5.0f, 0.5f, 0.5f, "Hz"), "Orbit Rate", "How fast the pickups circle." },
        { "plates", "Plates", { ParameterKind::choice, 0.0f, 3.0f, 3.0f, 0.0f, "", 1, plateCountChoices, 4 }, "Plates", "Choose how many plates voice the sound: one full-range plate up to four independent band plates." },
        { "sc_on", "Sidechain Modulation", toggle (2), "Sidechain On",
          "For sidechain, route a source in your host to pump Whoop + Slosh. The sidechain itself is never heard." },
        { "sc_whoop", "Sidechain Whoop", linear (0.0f, 1.0f, 0.0f, 2), "Whoop",
          "How much the sidechain's level bends the plate's pitch (Whoop). Feed a kick and the tail wows up on each hit." },
        { "sc_slosh", "Sidechain Slosh", linear (0.0f, 1.0f, 0.0f, 2), "Slosh",
          "How much the sidechain's level speeds the water Slosh rate (turn Water up on a plate to hear it)." },
        { "sc_follow", "Sidechain Follow", linear (0.0f, 1.0f, 0.5f, 2), "Follow",
          "Follower speed: low = punchy pumps on each hit, high = a slow swell that rides a sustained sidechain." },
        { "sc_bloom", "Sidechain Bloom", linear (0.0f, 1.0f, 0.0f, 2), "Bloom",
          "Concentrate the Whoop into the tail: higher blooms the pitch bend as the note releases, where it is most "
          "audible." },
        { "midi_on", "MIDI Control", toggle (2), "MIDI Control",
          "Play the plate with MIDI: the pitch-bend wheel bends the pitch (up and down) and the mod wheel drives "
          "the water Slosh. Works live or from a MIDI lane in your host." },
        // band material, mute and solo
    };

    // One per-band field. Its ID is "band", the band number and idSuffix; its name is the band's
    // name, a space, then name. For example, size on band index 1 gives "band2Size" and "Lo-Mid
    // Size".
    struct BandFieldText
    {
        BandField field;
        const char* idSuffix;
        const char* name; // after the band's name
        Shape shape;
        const char* caption;
        const char* help;
    };

    // In the order of BandField.
    inline constexpr BandFieldText bandFields[bandFieldCount] = {
        { BandField::decay, "Decay", "Decay", skewed (0.25f, 4.0f, 1.0f, 1.0f, "x"), "Decay x",
          "Decay multiplier for this band - scales this plate's tail length relative to the global Decay." },
        { BandField::level, "Level", "Level", linear (0.0f, 2.0f, 1.0f), "Level x", "Level of this band's plate in the wet mix." },
        { BandField::size, "Size", "Size", linear (0.0f, 1.0f, 0.5f), "Size",
          "Plate size for this band. Larger plates ring lower and longer." },
        { BandField::stiffness, "Stiffness", "Stiffness", linear (0.0f, 1.0f, 1.0f), "Stiffness",
          "Plate stiffness for this band. More stiffness makes the tone brighter and more bell-like." },
        { BandField::shape, "Shape", "Shape", linear (1.0f, 3.0f, 2.0f), "Shape",
          "Plate shape (aspect) for this band. Squarer vs longer changes the modal spread and character." },
        { BandField::driverX, "DriverX", "Driver X", linear (0.05f, 0.95f, 0.53f), "Driver X",
          "Where the driver sits across the plate." },
        { BandField::driverY, "DriverY", "Driver Y", linear (0.05f, 0.95f, 0.71f), "Driver Y",
          "Where the driver sits down the plate." },
        { BandField::pickLX, "PickLX", "Pickup L X", linear (0.05f, 0.95f, 0.23f), "Pickup L X",
          "Where the left pickup sits across the plate." },
        { BandField::pickLY, "PickLY", "Pickup L Y", linear (0.05f, 0.95f, 0.38f), "Pickup L Y",
          "Where the left pickup sits down the plate." },
        { BandField::pickRX, "PickRX", "Pickup R X", linear (0.05f, 0.95f, 0.87f), "Pickup R X",
          "Where the right pickup sits across the plate." },
        { BandField::pickRY, "PickRY", "Pickup R Y", linear (0.05f, 0.95f, 0.54f), "Pickup R Y",
          "Where the right pickup sits down the plate." },
        { BandField::waterX, "WaterX", "Water X", linear (0.05f, 0.95f, 0.5f), "Water X",
          "Where the water pool sits across the plate." },
        { BandField::waterY, "WaterY", "Water Y", linear (0.05f, 0.95f, 0.5f), "Water Y",
          "Where the water pool sits down the plate." },
        { BandField::water, "Water", "Water", linear (0.0f, 1.0f, 0.0f), "Water",
          "How much water sits on this plate - more water gives deeper input-driven pitch bends." },
        { BandField::orbit, "Orbit", "Orbit", linear (0.0f, 1.0f, 0.0f), "Orbit",
          "Sets the pickups circling their mounts - swirling stereo movement sampled from the real plate." },
        { BandField::whoop, "Whoop", "Whoop", linear (0.0f, 1.0f, 0.0f), "Whoop",
          "Loud hits bend this plate sharp, gliding back down with the tail - gong-style." },
        { BandField::drift, "Drift", "Drift", linear (0.0f, 1.0f, 0.0f), "Drift",
          "Lets the plate age - modes wander slowly within a hair's breadth, never quite the same twice." },
        { BandField::material, "Material", "Material", { ParameterKind::choice, 0.0f, 5.0f, 0.0f, 0.0f, "", 2, metalNames, metalCount }, "Material", "The metal this plate is made of: it retunes and re-damps this plate's pitch and decay, and sets how it looks." },
        { BandField::mute, "Mute", "Mute", toggle (2), "Mute this plate",
          "Mute this plate: silence it while you audition the others." },
        { BandField::solo, "Solo", "Solo", toggle (2), "Solo this plate", "Solo this plate: hear only the soloed plates." },
    };

    // Walks both strings while they agree, then compares the characters where it stopped. They are
    // equal only if both end together, so "xover" does not match "xover1".
    constexpr bool sameText (const char* a, const char* b)
    {
        for (; *a != '\0' && *a == *b; ++a, ++b)
        {
        }
        return *a == *b;
    }

    // bandRow indexes bandFields by the enum value, so every entry must sit at its own field's
    // index.
    constexpr bool fieldsInEnumOrder()
    {
        for (int i = 0; i < bandFieldCount; ++i)
            if (static_cast<int> (bandFields[i].field) != i)
                return false;
        return true;
    }
    static_assert (fieldsInEnumOrder());

    // Appends text at position length and keeps the result terminated. It throws when a character
    // would leave no room for the terminator; during constant evaluation that becomes a compile
    // error.
    template <std::size_t N>
    constexpr void copyText (char (&to)[N], int& length, const char* text)
    {
        for (; *text != '\0'; ++text)
        {
            if (length + 1 >= static_cast<int> (N))
                throw std::length_error ("parameter text too long");
            to[length++] = *text;
        }
        to[length] = '\0';
    }

    // Each text copy starts from length 0 because the id and name arrays are separate buffers; the
    // row starts zero-filled.
    constexpr ParameterRow rowFrom (const char* id, const char* name, const Shape& s, const char* caption, const char* help,
                                    int bandIndex, BandField field)
    {
        ParameterRow row {};
        int length = 0;
        copyText (row.id, length, id);
        length = 0;
        copyText (row.name, length, name);
        row.kind = s.kind;
        row.start = s.start;
        row.end = s.end;
        row.defaultValue = s.defaultValue;
        row.midTravel = s.midTravel;
        row.unit = s.unit;
        row.version = s.version;
        row.choices = s.choices;
        row.choiceCount = s.choiceCount;
        row.caption = caption;
        row.help = help;
        row.bandIndex = bandIndex;
        row.field = field;
        return row;
    }

    // band must be 0-3: it picks the band name and the digit '1' + band.
    constexpr ParameterRow bandRow (int band, BandField field)
    {
        const auto& text = bandFields[static_cast<int> (field)];
        ParameterRow row = rowFrom ("band", bandNames[band], text.shape, text.caption, text.help, band, field);
        // rowFrom does not return its copy length, so the length of "band", which is 4, is
        // restated here before the digit and suffix are appended.
        int length = 4;
        const char number[] = { static_cast<char> ('1' + band), '\0' };
        copyText (row.id, length, number);
        copyText (row.id, length, text.idSuffix);
        length = 0;
        // Recounts the band name's length so the space and field name are appended after it.
        while (row.name[length] != '\0')
            ++length;
        copyText (row.name, length, " ");
        copyText (row.name, length, text.name);
        return row;
    }

    // Fills rows in host order; count is the next free slot.
    struct CatalogueBuilder
    {
        std::array<ParameterRow, parameterCount> rows {};
        int count = 0;
        // A cursor into globals: each plug-in-wide entry is emitted exactly once, in table order.
        int nextGlobal = 0;

        // Emits globals from the cursor up to and including lastId. An ID that is absent, or
        // already passed, runs off the end and throws.
        constexpr void globalsThrough (const char* lastId)
        {
            for (;;)
            {
                if (nextGlobal >= static_cast<int> (std::size (globals)))
                    throw std::out_of_range ("no such global parameter");
                const auto& g = globals[nextGlobal++];
                add (rowFrom (g.id, g.name, g.shape, g.caption, g.help, -1, BandField::decay));
                if (sameText (g.id, lastId))
                    return;
            }
        }

        // Band by band, each band's fields in the order given.
        constexpr void bands (BandField first, BandField last)
        {
            // Band-major order: bands (decay, level) emits band1Decay, band1Level, band2Decay, and
            // so on up to band4Level, which is 8 rows.
            for (int band = 0; band < bandCount; ++band)
                for (int f = static_cast<int> (first); f <= static_cast<int> (last); ++f)
                    add (bandRow (band, static_cast<BandField> (f)));
        }

        // Throws rather than writing past the fixed-size array.
        constexpr void add (const ParameterRow& row)
        {
            if (count >= parameterCount)
                throw std::length_error ("more parameters than parameterCount");
            rows[static_cast<std::size_t> (count++)] = row;
        }
    };

    // The order hosts see, which saved sessions depend on.
    constexpr std::array<ParameterRow, parameterCount> build()
    {
        // The resulting indices: 0-5 globals, 6-13 band decay/level, 14-17 globals, 18-77 the 15
        // fields from size to drift per band, 78-86 globals, 87-90 material, 91-98 mute/solo.
        CatalogueBuilder b;
        b.globalsThrough ("xover3");
        b.bands (BandField::decay, BandField::level);
        b.globalsThrough ("wetLoCut");
        b.bands (BandField::size, BandField::drift);
        b.globalsThrough ("midi_on");
        b.bands (BandField::material, BandField::material);
        b.bands (BandField::mute, BandField::solo);
        // Requires both that the rows fill the table and that every global was consumed; either
        // mismatch fails the build.
        if (b.count != parameterCount || b.nextGlobal != static_cast<int> (std::size (globals)))
            throw std::length_error ("the catalogue does not hold every parameter once");
        return b.rows;
    }

} // namespace catalogue_detail

// Evaluated at compile time, so any throw inside build() is a build error, not a runtime one.
inline constexpr std::array<ParameterRow, parameterCount> parameterCatalogue = catalogue_detail::build();

constexpr const ParameterRow& ParameterHandle::row() const
{
    return parameterCatalogue[static_cast<std::size_t> (index)];
}

// The catalogue's row with this ID, or null.
constexpr const ParameterRow* findParameter (const char* id)
{
    // A case-sensitive linear scan returning the first exact match. An ID not in the table, such
    // as retiredDecaySlopeId, yields null.
    for (const auto& row : parameterCatalogue)
        if (catalogue_detail::sameText (row.id, id))
            return &row;
    return nullptr;
}

// Bands counted from zero (Low = 0, High = 3), whatever number the ID carries.
constexpr ParameterHandle bandParameter (int bandIndex0to3, BandField field)
{
    // Checked first, so an out-of-range band throws instead of matching nothing. Global rows carry
    // bandIndex -1, so they never match below.
    if (bandIndex0to3 < 0 || bandIndex0to3 >= bandCount)
        throw std::out_of_range ("band index outside 0-3");
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& row = parameterCatalogue[static_cast<std::size_t> (i)];
        if (row.bandIndex == bandIndex0to3 && row.field == field)
            return { i };
    }
    throw std::out_of_range ("no such band field");
}

// "band" + (bandIndex0to3 + 1) + the field's suffix: bandParameterId (2, BandField::stiffness) is "band3Stiffness".
constexpr const char* bandParameterId (int bandIndex0to3, BandField field)
{
    // The pointer refers into parameterCatalogue's storage, so it stays valid for the whole
    // program.
    return bandParameter (bandIndex0to3, field).id();
}

namespace catalogue_detail
{
    // Used only in constant initializers below, so a misspelled ID throws and fails the build.
    constexpr ParameterHandle handleOf (const char* id)
    {
        for (int i = 0; i < parameterCount; ++i)
            if (sameText (parameterCatalogue[static_cast<std::size_t> (i)].id, id))
                return { i };
        throw std::invalid_argument ("no parameter with this ID");
    }
} // namespace catalogue_detail

// The parameters of the whole plug-in; band parameters come from bandParameter().
namespace param
{
    // Each handle is computed at compile time from the table order; for example, mix resolves to
    // index 0 and midiOn to 86.
    inline constexpr ParameterHandle mix = catalogue_detail::handleOf ("mix");
    inline constexpr ParameterHandle decay = catalogue_detail::handleOf ("decay");
    inline constexpr ParameterHandle air = catalogue_detail::handleOf ("air");
    inline constexpr ParameterHandle xover[3] = { catalogue_detail::handleOf ("xover1"), catalogue_detail::handleOf ("xover2"),
                                                  catalogue_detail::handleOf ("xover3") };
    inline constexpr ParameterHandle inGain = catalogue_detail::handleOf ("inGain");
    inline constexpr ParameterHandle tilt = catalogue_detail::handleOf ("tilt");
    inline constexpr ParameterHandle predelay = catalogue_detail::handleOf ("predelay");
    inline constexpr ParameterHandle wetLoCut = catalogue_detail::handleOf ("wetLoCut");
    inline constexpr ParameterHandle sloshRate = catalogue_detail::handleOf ("sloshRate");
    inline constexpr ParameterHandle orbitRate = catalogue_detail::handleOf ("orbitRate");
    inline constexpr ParameterHandle plates = catalogue_detail::handleOf ("plates");
    inline constexpr ParameterHandle scOn = catalogue_detail::handleOf ("sc_on");
    inline constexpr ParameterHandle scWhoop = catalogue_detail::handleOf ("sc_whoop");
    inline constexpr ParameterHandle scSlosh = catalogue_detail::handleOf ("sc_slosh");
    inline constexpr ParameterHandle scFollow = catalogue_detail::handleOf ("sc_follow");
    inline constexpr ParameterHandle scBloom = catalogue_detail::handleOf ("sc_bloom");
    inline constexpr ParameterHandle midiOn = catalogue_detail::handleOf ("midi_on");
} // namespace param

} // namespace quelvane
