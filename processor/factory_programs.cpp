/*
 * Builds the table of built-in programs. Each program is a constexpr array of pairs, a parameter
 * handle and a plain value. A small template wraps each array with its display name and its
 * deduced length, and the programs array holds the results in host program order behind
 * factoryPrograms. Nothing here applies a program. setCurrentProgram first returns every parameter
 * to its default, then walks a program's entries in array order. So each program lists only what
 * differs from the defaults, and if one handle appears twice the later entry wins. An entry whose
 * identifier the value tree does not know is skipped there.
 */
#include "factory_programs.h"

#include <iterator>

namespace quelvane
{

namespace
{
    using F = BandField;
    // These four helpers each fix the band index passed to bandParameter, from 0 for low up to 3
    // for high, so a program line reads as band plus field. F is only a short alias for BandField.
    constexpr ParameterHandle low (F field) { return bandParameter (0, field); }
    // Index 1. No line here applies a value across bands, so program2 sets stiffness 0.85 on all
    // four bands with four lines, one through each helper.
    constexpr ParameterHandle loMid (F field) { return bandParameter (1, field); }
    // Index 2. Values are plain units. For a parameter built as a choice, the value is an index
    // that convertTo0to1 maps onto the choice list, so 3.0f picks the fourth choice rather than a
    // point in a continuous range.
    constexpr ParameterHandle hiMid (F field) { return bandParameter (2, field); }
    // Index 3, the top band. Programs need not touch every band: program3 sets only this band's
    // level, and the other three keep the defaults that setCurrentProgram restores first.
    constexpr ParameterHandle high (F field) { return bandParameter (3, field); }

    // Default Plate
    constexpr ProgramEntry program0[] = {
        { param::mix, 0.35f },
    };
    // Four Plates
    constexpr ProgramEntry program1[] = {
        { param::mix, 0.4f },
        { low (F::size), 0.75f },
        { low (F::stiffness), 0.6f },
        { low (F::shape), 1.6f },
        { loMid (F::size), 0.55f },
        { loMid (F::shape), 2.4f },
        { hiMid (F::size), 0.45f },
        { hiMid (F::stiffness), 0.9f },
        { high (F::size), 0.3f },
        { high (F::shape), 1.2f },
        { high (F::level), 1.2f },
    };
    // Vintage Dark
    constexpr ProgramEntry program2[] = {
        { param::mix, 0.35f },
        { param::tilt, -0.5f },
        { param::decay, 2.2f },
        { high (F::decay), 0.5f },
        { low (F::stiffness), 0.85f },
        { loMid (F::stiffness), 0.85f },
        { hiMid (F::stiffness), 0.85f },
        { high (F::stiffness), 0.85f },
    };
    // Bright Sheen
    constexpr ProgramEntry program3[] = {
        { param::mix, 0.35f },
        { param::decay, 4.0f },
        { param::air, 0.72f },
        { high (F::level), 1.4f },
    };
    // Small Plate
    constexpr ProgramEntry program4[] = {
        { param::mix, 0.3f },
        { param::decay, 1.2f },
        { param::predelay, 10.0f },
        { low (F::size), 0.15f },
        { loMid (F::size), 0.15f },
        { hiMid (F::size), 0.15f },
        { high (F::size), 0.15f },
    };
    // Membrane Wash
    constexpr ProgramEntry program5[] = {
        { param::mix, 0.35f },
        { param::decay, 5.0f },
        { low (F::decay), 0.6f },
        { low (F::stiffness), 0.15f },
        { loMid (F::stiffness), 0.15f },
        { hiMid (F::stiffness), 0.15f },
        { high (F::stiffness), 0.15f },
    };
    // Long Bloom
    constexpr ProgramEntry program6[] = {
        { param::mix, 0.45f },
        { param::decay, 9.0f },
        { param::predelay, 45.0f },
        { low (F::decay), 0.7f },
        { high (F::decay), 0.6f },
    };
    // Water Bowl
    constexpr ProgramEntry program7[] = {
        { param::mix, 0.38f },
        { param::decay, 6.0f },
        { param::air, 0.72f },
        { low (F::stiffness), 0.25f },
        { loMid (F::stiffness), 0.4f },
        { low (F::water), 0.85f },
        { loMid (F::water), 0.6f },
        { hiMid (F::water), 0.4f },
        { high (F::water), 0.25f },
        { low (F::waterX), 0.36f },
        { loMid (F::waterX), 0.36f },
        { hiMid (F::waterX), 0.36f },
        { high (F::waterX), 0.36f },
        { low (F::waterY), 0.6f },
        { loMid (F::waterY), 0.6f },
        { hiMid (F::waterY), 0.6f },
        { high (F::waterY), 0.6f },
        { param::sloshRate, 0.55f },
    };
    // Inverted Sky
    constexpr ProgramEntry program8[] = {
        { param::mix, 0.5f },
        { param::decay, 6.0f },
        { param::air, 1.0f },
        { low (F::decay), 0.25f },
        { loMid (F::decay), 0.6f },
        { hiMid (F::decay), 2.2f },
        { high (F::decay), 4.0f },
        { high (F::level), 1.4f },
        { param::tilt, 0.3f },
        { high (F::size), 0.1f },
        { high (F::stiffness), 1.0f },
    };
    // Waterphone Ghost
    constexpr ProgramEntry program9[] = {
        { param::mix, 0.45f },
        { param::inGain, 0.6f },
        { param::decay, 8.0f },
        { param::air, 0.94f },
        { param::predelay, 20.0f },
        { hiMid (F::decay), 2.0f },
        { high (F::decay), 3.0f },
        { high (F::level), 1.3f },
        { low (F::size), 0.2f },
        { loMid (F::size), 0.3f },
        { hiMid (F::size), 0.25f },
        { high (F::size), 0.12f },
        { low (F::stiffness), 1.0f },
        { loMid (F::stiffness), 1.0f },
        { hiMid (F::stiffness), 1.0f },
        { high (F::stiffness), 1.0f },
        { low (F::shape), 1.414f },
        { loMid (F::shape), 2.718f },
        { hiMid (F::shape), 1.732f },
        { high (F::shape), 2.236f },
        { low (F::driverX), 0.11f },
        { loMid (F::driverX), 0.11f },
        { hiMid (F::driverX), 0.11f },
        { high (F::driverX), 0.11f },
        { low (F::driverY), 0.13f },
        { loMid (F::driverY), 0.13f },
        { hiMid (F::driverY), 0.13f },
        { high (F::driverY), 0.13f },
        { low (F::pickLX), 0.07f },
        { loMid (F::pickLX), 0.07f },
        { hiMid (F::pickLX), 0.07f },
        { high (F::pickLX), 0.07f },
        { low (F::pickRX), 0.93f },
        { loMid (F::pickRX), 0.93f },
        { hiMid (F::pickRX), 0.93f },
        { high (F::pickRX), 0.93f },
    };
    // Subterranean
    constexpr ProgramEntry program10[] = {
        { param::mix, 0.42f },
        { param::decay, 10.0f },
        { param::air, 0.33f },
        { param::tilt, -0.6f },
        { param::xover[0], 60.0f },
        { param::xover[1], 152.0f },
        { param::xover[2], 385.0f },
        { low (F::level), 1.6f },
        { high (F::decay), 0.5f },
        { low (F::size), 1.0f },
        { loMid (F::size), 0.9f },
        { hiMid (F::size), 0.8f },
        { high (F::size), 0.7f },
        { low (F::stiffness), 0.0f },
        { loMid (F::stiffness), 0.0f },
        { hiMid (F::stiffness), 0.05f },
        { high (F::stiffness), 0.1f },
    };
    // Nodal Comb
    constexpr ProgramEntry program11[] = {
        { param::mix, 0.45f },
        { param::inGain, 0.7f },
        { param::decay, 5.0f },
        { param::air, 0.78f },
        { low (F::shape), 2.0f },
        { loMid (F::shape), 2.0f },
        { hiMid (F::shape), 2.0f },
        { high (F::shape), 2.0f },
        { low (F::driverX), 0.5f },
        { loMid (F::driverX), 0.5f },
        { hiMid (F::driverX), 0.5f },
        { high (F::driverX), 0.5f },
        { low (F::driverY), 0.5f },
        { loMid (F::driverY), 0.5f },
        { hiMid (F::driverY), 0.5f },
        { high (F::driverY), 0.5f },
        { low (F::pickLX), 0.5f },
        { loMid (F::pickLX), 0.5f },
        { hiMid (F::pickLX), 0.5f },
        { high (F::pickLX), 0.5f },
        { low (F::pickLY), 0.3f },
        { loMid (F::pickLY), 0.3f },
        { hiMid (F::pickLY), 0.3f },
        { high (F::pickLY), 0.3f },
        { low (F::pickRX), 0.3f },
        { loMid (F::pickRX), 0.3f },
        { hiMid (F::pickRX), 0.3f },
        { high (F::pickRX), 0.3f },
        { low (F::pickRY), 0.5f },
        { loMid (F::pickRY), 0.5f },
        { hiMid (F::pickRY), 0.5f },
        { high (F::pickRY), 0.5f },
    };
    // Formant Choir
    constexpr ProgramEntry program12[] = {
        { param::mix, 0.48f },
        { param::inGain, 0.27f },
        { param::decay, 7.0f },
        { param::air, 0.67f },
        { param::xover[0], 500.0f },
        { param::xover[1], 800.0f },
        { param::xover[2], 1280.0f },
        { loMid (F::level), 1.3f },
        { hiMid (F::level), 1.3f },
        { low (F::size), 0.8f },
        { low (F::stiffness), 0.0f },
        { loMid (F::size), 0.5f },
        { loMid (F::stiffness), 0.35f },
        { loMid (F::shape), 1.3f },
        { hiMid (F::size), 0.3f },
        { hiMid (F::stiffness), 0.8f },
        { hiMid (F::shape), 2.6f },
        { high (F::size), 0.05f },
        { high (F::stiffness), 1.0f },
        { high (F::shape), 1.15f },
    };
    // Glass Gong
    constexpr ProgramEntry program13[] = {
        { param::mix, 0.5f },
        { param::decay, 12.0f },
        { param::air, 1.0f },
        { param::predelay, 80.0f },
        { low (F::decay), 0.6f },
        { high (F::decay), 0.6f },
        { high (F::level), 0.6f },
        { param::xover[2], 3500.0f },
        { low (F::size), 0.85f },
        { loMid (F::size), 0.85f },
        { hiMid (F::size), 0.85f },
        { high (F::size), 0.85f },
        { low (F::stiffness), 0.75f },
        { loMid (F::stiffness), 0.75f },
        { hiMid (F::stiffness), 0.75f },
        { high (F::stiffness), 0.75f },
        { low (F::shape), 1.9f },
        { loMid (F::shape), 2.1f },
        { hiMid (F::shape), 1.7f },
        { high (F::shape), 2.3f },
    };
    // Single Plate
    constexpr ProgramEntry program14[] = {
        { param::mix, 0.35f },
        { param::plates, 0.0f },
        { low (F::size), 0.6f },
    };
    // Haunted Foundry
    constexpr ProgramEntry program15[] = {
        { param::mix, 0.3f },
        { param::decay, 5.0f },
        { param::air, 0.67f },
        { param::tilt, -0.25f },
        { param::predelay, 20.0f },
        { low (F::stiffness), 0.85f },
        { loMid (F::stiffness), 0.85f },
        { hiMid (F::stiffness), 0.85f },
        { high (F::stiffness), 0.85f },
        { low (F::drift), 0.8f },
        { loMid (F::drift), 0.8f },
        { hiMid (F::drift), 0.8f },
        { high (F::drift), 0.8f },
        { low (F::whoop), 0.45f },
        { loMid (F::whoop), 0.45f },
        { hiMid (F::whoop), 0.45f },
        { high (F::whoop), 0.45f },
        { loMid (F::orbit), 0.5f },
        { hiMid (F::orbit), 0.6f },
        { high (F::orbit), 0.7f },
        { param::orbitRate, 0.35f },
    };
    // Aluminum Air
    constexpr ProgramEntry program16[] = {
        { low (F::material), 1.0f },
        { loMid (F::material), 1.0f },
        { hiMid (F::material), 1.0f },
        { high (F::material), 1.0f },
        { param::mix, 0.33f },
        { param::decay, 3.5f },
        { param::air, 0.78f },
        { high (F::level), 1.2f },
        { low (F::size), 0.55f },
        { loMid (F::size), 0.55f },
        { hiMid (F::size), 0.55f },
        { high (F::size), 0.55f },
        { low (F::stiffness), 0.7f },
        { loMid (F::stiffness), 0.7f },
        { hiMid (F::stiffness), 0.7f },
        { high (F::stiffness), 0.7f },
    };
    // Titanium Glass
    constexpr ProgramEntry program17[] = {
        { low (F::material), 2.0f },
        { loMid (F::material), 2.0f },
        { hiMid (F::material), 2.0f },
        { high (F::material), 2.0f },
        { param::mix, 0.32f },
        { param::decay, 4.0f },
        { param::air, 0.8f },
        { high (F::level), 1.3f },
        { low (F::stiffness), 0.9f },
        { loMid (F::stiffness), 0.9f },
        { hiMid (F::stiffness), 0.9f },
        { high (F::stiffness), 0.9f },
        { low (F::shape), 1.8f },
        { loMid (F::shape), 1.8f },
        { hiMid (F::shape), 1.8f },
        { high (F::shape), 1.8f },
    };
    // Brass Parlor
    constexpr ProgramEntry program18[] = {
        { low (F::material), 3.0f },
        { loMid (F::material), 3.0f },
        { hiMid (F::material), 3.0f },
        { high (F::material), 3.0f },
        { param::mix, 0.28f },
        { param::inGain, 0.6f },
        { param::decay, 4.5f },
        { param::air, 0.5f },
        { param::tilt, -0.25f },
        { low (F::level), 1.1f },
        { low (F::stiffness), 0.55f },
        { loMid (F::stiffness), 0.55f },
        { hiMid (F::stiffness), 0.55f },
        { high (F::stiffness), 0.55f },
    };
    // Copper Muted
    constexpr ProgramEntry program19[] = {
        { low (F::material), 4.0f },
        { loMid (F::material), 4.0f },
        { hiMid (F::material), 4.0f },
        { high (F::material), 4.0f },
        { param::mix, 0.35f },
        { param::decay, 8.0f },
        { param::air, 0.44f },
        { param::tilt, -0.4f },
        { param::predelay, 8.0f },
        { low (F::size), 0.45f },
        { loMid (F::size), 0.45f },
        { hiMid (F::size), 0.45f },
        { high (F::size), 0.45f },
        { low (F::stiffness), 0.5f },
        { loMid (F::stiffness), 0.5f },
        { hiMid (F::stiffness), 0.5f },
        { high (F::stiffness), 0.5f },
    };
    // Bronze Temple
    constexpr ProgramEntry program20[] = {
        { low (F::material), 5.0f },
        { loMid (F::material), 5.0f },
        { hiMid (F::material), 5.0f },
        { high (F::material), 5.0f },
        { param::mix, 0.24f },
        { param::inGain, 0.55f },
        { param::decay, 6.0f },
        { param::air, 0.72f },
        { param::tilt, -0.15f },
        { param::predelay, 30.0f },
        { high (F::decay), 0.6f },
        { low (F::size), 0.65f },
        { loMid (F::size), 0.65f },
        { hiMid (F::size), 0.65f },
        { high (F::size), 0.65f },
        { low (F::stiffness), 0.7f },
        { loMid (F::stiffness), 0.7f },
        { hiMid (F::stiffness), 0.7f },
        { high (F::stiffness), 0.7f },
    };
    // Aluminum Slosh
    constexpr ProgramEntry program21[] = {
        { low (F::material), 1.0f },
        { loMid (F::material), 1.0f },
        { hiMid (F::material), 1.0f },
        { high (F::material), 1.0f },
        { param::mix, 0.3f },
        { param::inGain, 0.85f },
        { param::decay, 3.5f },
        { param::air, 0.72f },
        { param::tilt, 0.2f },
        { low (F::stiffness), 0.3f },
        { loMid (F::stiffness), 0.5f },
        { hiMid (F::stiffness), 0.6f },
        { high (F::stiffness), 0.6f },
        { low (F::water), 0.7f },
        { loMid (F::water), 0.55f },
        { hiMid (F::water), 0.4f },
        { high (F::water), 0.25f },
        { low (F::waterX), 0.4f },
        { loMid (F::waterX), 0.4f },
        { hiMid (F::waterX), 0.4f },
        { high (F::waterX), 0.4f },
        { low (F::waterY), 0.55f },
        { loMid (F::waterY), 0.55f },
        { hiMid (F::waterY), 0.55f },
        { high (F::waterY), 0.55f },
        { param::sloshRate, 0.5f },
    };
    // Alloy Stack
    constexpr ProgramEntry program22[] = {
        { low (F::material), 5.0f },
        { loMid (F::material), 3.0f },
        { hiMid (F::material), 0.0f },
        { high (F::material), 2.0f },
        { param::mix, 0.3f },
        { param::inGain, 0.7f },
        { param::decay, 4.5f },
        { param::air, 0.67f },
        { high (F::level), 1.15f },
        { low (F::stiffness), 0.6f },
        { loMid (F::stiffness), 0.6f },
        { hiMid (F::stiffness), 0.7f },
        { high (F::stiffness), 0.8f },
    };

    // Taking the array by reference lets the compiler deduce N, so entryCount always equals the
    // array's length and cannot drift when a line is added or removed. For example, program1
    // yields 11 and program9 yields 36. A pointer will not bind to this parameter, so only real
    // arrays can be wrapped. Because a zero-length array cannot be declared, every program carries
    // at least one entry.
    template <int N>
    constexpr FactoryProgram program (const char* name, const ProgramEntry (&entries)[N])
    {
        // The result only points at its name and entries. The string literal and the entry arrays
        // both have static storage duration, so the pointers stay valid for the whole run and
        // nothing needs freeing.
        return { name, entries, N };
    }

    // A row's position is its host program index. getProgramName and setCurrentProgram read
    // factoryPrograms()[index] directly, and getCurrentProgram reports that index back, so
    // inserting or reordering a row changes which sound an index a host already holds selects.
    // When a program is applied, each value goes through convertTo0to1, which clamps it to the
    // range, so a value past either end lands on that end. The value read back is snapped to the
    // 0.001 grid counted from the range start; on a range starting at 0, 2.7183 would come back as
    // 2.718.
    const FactoryProgram programs[] = {
        program ("Default Plate", program0),
        program ("Four Plates", program1),
        program ("Vintage Dark", program2),
        program ("Bright Sheen", program3),
        program ("Small Plate", program4),
        program ("Membrane Wash", program5),
        program ("Long Bloom", program6),
        program ("Water Bowl", program7),
        program ("Inverted Sky", program8),
        program ("Waterphone Ghost", program9),
        program ("Subterranean", program10),
        program ("Nodal Comb", program11),
        program ("Formant Choir", program12),
        program ("Glass Gong", program13),
        program ("Single Plate", program14),
        program ("Haunted Foundry", program15),
        program ("Aluminum Air", program16),
        program ("Titanium Glass", program17),
        program ("Brass Parlor", program18),
        program ("Copper Muted", program19),
        program ("Bronze Temple", program20),
        program ("Aluminum Slosh", program21),
        program ("Alloy Stack", program22),
    };
    // The processor reports this many programs to hosts; a program added or lost here must move it.
    static_assert (std::size (programs) == factoryProgramCount);
} // namespace

// Returns the first of factoryProgramCount programs with no bounds check of its own, so callers
// must check the index. setCurrentProgram and getProgramName compare it as unsigned against
// programCount, so -1 turns into a very large value and is rejected just as 23 is.
const FactoryProgram* factoryPrograms() noexcept
{
    // The array decays to a pointer to its first element. The count lives only in
    // factoryProgramCount, which the static_assert above keeps equal to the array's size.
    return programs;
}

} // namespace quelvane
