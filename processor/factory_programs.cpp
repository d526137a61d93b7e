#include "factory_programs.h"

#include <iterator>

namespace quelvane
{

namespace
{
    // Default Plate
    const ProgramEntry program0[] = {
        { "mix", 0.35f },
    };
    // Four Plates
    const ProgramEntry program1[] = {
        { "mix", 0.4f },
        { "band1Size", 0.75f },
        { "band1Stiffness", 0.6f },
        { "band1Shape", 1.6f },
        { "band2Size", 0.55f },
        { "band2Shape", 2.4f },
        { "band3Size", 0.45f },
        { "band3Stiffness", 0.9f },
        { "band4Size", 0.3f },
        { "band4Shape", 1.2f },
        { "band4Level", 1.2f },
    };
    // Vintage Dark
    const ProgramEntry program2[] = {
        { "mix", 0.35f },
        { "tilt", -0.5f },
        { "decay", 2.2f },
        { "band4Decay", 0.5f },
        { "band1Stiffness", 0.85f },
        { "band2Stiffness", 0.85f },
        { "band3Stiffness", 0.85f },
        { "band4Stiffness", 0.85f },
    };
    // Bright Sheen
    const ProgramEntry program3[] = {
        { "mix", 0.35f },
        { "decay", 4.0f },
        { "air", 0.72f },
        { "band4Level", 1.4f },
    };
    // Small Plate
    const ProgramEntry program4[] = {
        { "mix", 0.3f },
        { "decay", 1.2f },
        { "predelay", 10.0f },
        { "band1Size", 0.15f },
        { "band2Size", 0.15f },
        { "band3Size", 0.15f },
        { "band4Size", 0.15f },
    };
    // Membrane Wash
    const ProgramEntry program5[] = {
        { "mix", 0.35f },
        { "decay", 5.0f },
        { "band1Decay", 0.6f },
        { "band1Stiffness", 0.15f },
        { "band2Stiffness", 0.15f },
        { "band3Stiffness", 0.15f },
        { "band4Stiffness", 0.15f },
    };
    // Long Bloom
    const ProgramEntry program6[] = {
        { "mix", 0.45f },
        { "decay", 9.0f },
        { "predelay", 45.0f },
        { "band1Decay", 0.7f },
        { "band4Decay", 0.6f },
    };
    // Water Bowl
    const ProgramEntry program7[] = {
        { "mix", 0.38f },
        { "decay", 6.0f },
        { "air", 0.72f },
        { "band1Stiffness", 0.25f },
        { "band2Stiffness", 0.4f },
        { "band1Water", 0.85f },
        { "band2Water", 0.6f },
        { "band3Water", 0.4f },
        { "band4Water", 0.25f },
        { "band1WaterX", 0.36f },
        { "band2WaterX", 0.36f },
        { "band3WaterX", 0.36f },
        { "band4WaterX", 0.36f },
        { "band1WaterY", 0.6f },
        { "band2WaterY", 0.6f },
        { "band3WaterY", 0.6f },
        { "band4WaterY", 0.6f },
        { "sloshRate", 0.55f },
    };
    // Inverted Sky
    const ProgramEntry program8[] = {
        { "mix", 0.5f },
        { "decay", 6.0f },
        { "air", 1.0f },
        { "band1Decay", 0.25f },
        { "band2Decay", 0.6f },
        { "band3Decay", 2.2f },
        { "band4Decay", 4.0f },
        { "band4Level", 1.4f },
        { "tilt", 0.3f },
        { "band4Size", 0.1f },
        { "band4Stiffness", 1.0f },
    };
    // Waterphone Ghost
    const ProgramEntry program9[] = {
        { "mix", 0.45f },
        { "inGain", 0.6f },
        { "decay", 8.0f },
        { "air", 0.94f },
        { "predelay", 20.0f },
        { "band3Decay", 2.0f },
        { "band4Decay", 3.0f },
        { "band4Level", 1.3f },
        { "band1Size", 0.2f },
        { "band2Size", 0.3f },
        { "band3Size", 0.25f },
        { "band4Size", 0.12f },
        { "band1Stiffness", 1.0f },
        { "band2Stiffness", 1.0f },
        { "band3Stiffness", 1.0f },
        { "band4Stiffness", 1.0f },
        { "band1Shape", 1.414f },
        { "band2Shape", 2.718f },
        { "band3Shape", 1.732f },
        { "band4Shape", 2.236f },
        { "band1DriverX", 0.11f },
        { "band2DriverX", 0.11f },
        { "band3DriverX", 0.11f },
        { "band4DriverX", 0.11f },
        { "band1DriverY", 0.13f },
        { "band2DriverY", 0.13f },
        { "band3DriverY", 0.13f },
        { "band4DriverY", 0.13f },
        { "band1PickLX", 0.07f },
        { "band2PickLX", 0.07f },
        { "band3PickLX", 0.07f },
        { "band4PickLX", 0.07f },
        { "band1PickRX", 0.93f },
        { "band2PickRX", 0.93f },
        { "band3PickRX", 0.93f },
        { "band4PickRX", 0.93f },
    };
    // Subterranean
    const ProgramEntry program10[] = {
        { "mix", 0.42f },
        { "decay", 10.0f },
        { "air", 0.33f },
        { "tilt", -0.6f },
        { "xover1", 60.0f },
        { "xover2", 152.0f },
        { "xover3", 385.0f },
        { "band1Level", 1.6f },
        { "band4Decay", 0.5f },
        { "band1Size", 1.0f },
        { "band2Size", 0.9f },
        { "band3Size", 0.8f },
        { "band4Size", 0.7f },
        { "band1Stiffness", 0.0f },
        { "band2Stiffness", 0.0f },
        { "band3Stiffness", 0.05f },
        { "band4Stiffness", 0.1f },
    };
    // Nodal Comb
    const ProgramEntry program11[] = {
        { "mix", 0.45f },
        { "inGain", 0.7f },
        { "decay", 5.0f },
        { "air", 0.78f },
        { "band1Shape", 2.0f },
        { "band2Shape", 2.0f },
        { "band3Shape", 2.0f },
        { "band4Shape", 2.0f },
        { "band1DriverX", 0.5f },
        { "band2DriverX", 0.5f },
        { "band3DriverX", 0.5f },
        { "band4DriverX", 0.5f },
        { "band1DriverY", 0.5f },
        { "band2DriverY", 0.5f },
        { "band3DriverY", 0.5f },
        { "band4DriverY", 0.5f },
        { "band1PickLX", 0.5f },
        { "band2PickLX", 0.5f },
        { "band3PickLX", 0.5f },
        { "band4PickLX", 0.5f },
        { "band1PickLY", 0.3f },
        { "band2PickLY", 0.3f },
        { "band3PickLY", 0.3f },
        { "band4PickLY", 0.3f },
        { "band1PickRX", 0.3f },
        { "band2PickRX", 0.3f },
        { "band3PickRX", 0.3f },
        { "band4PickRX", 0.3f },
        { "band1PickRY", 0.5f },
        { "band2PickRY", 0.5f },
        { "band3PickRY", 0.5f },
        { "band4PickRY", 0.5f },
    };
    // Formant Choir
    const ProgramEntry program12[] = {
        { "mix", 0.48f },
        { "inGain", 0.27f },
        { "decay", 7.0f },
        { "air", 0.67f },
        { "xover1", 500.0f },
        { "xover2", 800.0f },
        { "xover3", 1280.0f },
        { "band2Level", 1.3f },
        { "band3Level", 1.3f },
        { "band1Size", 0.8f },
        { "band1Stiffness", 0.0f },
        { "band2Size", 0.5f },
        { "band2Stiffness", 0.35f },
        { "band2Shape", 1.3f },
        { "band3Size", 0.3f },
        { "band3Stiffness", 0.8f },
        { "band3Shape", 2.6f },
        { "band4Size", 0.05f },
        { "band4Stiffness", 1.0f },
        { "band4Shape", 1.15f },
    };
    // Glass Gong
    const ProgramEntry program13[] = {
        { "mix", 0.5f },
        { "decay", 12.0f },
        { "air", 1.0f },
        { "predelay", 80.0f },
        { "band1Decay", 0.6f },
        { "band4Decay", 0.6f },
        { "band4Level", 0.6f },
        { "xover3", 3500.0f },
        { "band1Size", 0.85f },
        { "band2Size", 0.85f },
        { "band3Size", 0.85f },
        { "band4Size", 0.85f },
        { "band1Stiffness", 0.75f },
        { "band2Stiffness", 0.75f },
        { "band3Stiffness", 0.75f },
        { "band4Stiffness", 0.75f },
        { "band1Shape", 1.9f },
        { "band2Shape", 2.1f },
        { "band3Shape", 1.7f },
        { "band4Shape", 2.3f },
    };
    // Single Plate
    const ProgramEntry program14[] = {
        { "mix", 0.35f },
        { "plates", 0.0f },
        { "band1Size", 0.6f },
    };
    // Haunted Foundry
    const ProgramEntry program15[] = {
        { "mix", 0.3f },
        { "decay", 5.0f },
        { "air", 0.67f },
        { "tilt", -0.25f },
        { "predelay", 20.0f },
        { "band1Stiffness", 0.85f },
        { "band2Stiffness", 0.85f },
        { "band3Stiffness", 0.85f },
        { "band4Stiffness", 0.85f },
        { "band1Drift", 0.8f },
        { "band2Drift", 0.8f },
        { "band3Drift", 0.8f },
        { "band4Drift", 0.8f },
        { "band1Whoop", 0.45f },
        { "band2Whoop", 0.45f },
        { "band3Whoop", 0.45f },
        { "band4Whoop", 0.45f },
        { "band2Orbit", 0.5f },
        { "band3Orbit", 0.6f },
        { "band4Orbit", 0.7f },
        { "orbitRate", 0.35f },
    };
    // Aluminum Air
    const ProgramEntry program16[] = {
        { "band1Material", 1.0f },
        { "band2Material", 1.0f },
        { "band3Material", 1.0f },
        { "band4Material", 1.0f },
        { "mix", 0.33f },
        { "decay", 3.5f },
        { "air", 0.78f },
        { "band4Level", 1.2f },
        { "band1Size", 0.55f },
        { "band2Size", 0.55f },
        { "band3Size", 0.55f },
        { "band4Size", 0.55f },
        { "band1Stiffness", 0.7f },
        { "band2Stiffness", 0.7f },
        { "band3Stiffness", 0.7f },
        { "band4Stiffness", 0.7f },
    };
    // Titanium Glass
    const ProgramEntry program17[] = {
        { "band1Material", 2.0f },
        { "band2Material", 2.0f },
        { "band3Material", 2.0f },
        { "band4Material", 2.0f },
        { "mix", 0.32f },
        { "decay", 4.0f },
        { "air", 0.8f },
        { "band4Level", 1.3f },
        { "band1Stiffness", 0.9f },
        { "band2Stiffness", 0.9f },
        { "band3Stiffness", 0.9f },
        { "band4Stiffness", 0.9f },
        { "band1Shape", 1.8f },
        { "band2Shape", 1.8f },
        { "band3Shape", 1.8f },
        { "band4Shape", 1.8f },
    };
    // Brass Parlor
    const ProgramEntry program18[] = {
        { "band1Material", 3.0f },
        { "band2Material", 3.0f },
        { "band3Material", 3.0f },
        { "band4Material", 3.0f },
        { "mix", 0.28f },
        { "inGain", 0.6f },
        { "decay", 4.5f },
        { "air", 0.5f },
        { "tilt", -0.25f },
        { "band1Level", 1.1f },
        { "band1Stiffness", 0.55f },
        { "band2Stiffness", 0.55f },
        { "band3Stiffness", 0.55f },
        { "band4Stiffness", 0.55f },
    };
    // Copper Muted
    const ProgramEntry program19[] = {
        { "band1Material", 4.0f },
        { "band2Material", 4.0f },
        { "band3Material", 4.0f },
        { "band4Material", 4.0f },
        { "mix", 0.35f },
        { "decay", 8.0f },
        { "air", 0.44f },
        { "tilt", -0.4f },
        { "predelay", 8.0f },
        { "band1Size", 0.45f },
        { "band2Size", 0.45f },
        { "band3Size", 0.45f },
        { "band4Size", 0.45f },
        { "band1Stiffness", 0.5f },
        { "band2Stiffness", 0.5f },
        { "band3Stiffness", 0.5f },
        { "band4Stiffness", 0.5f },
    };
    // Bronze Temple
    const ProgramEntry program20[] = {
        { "band1Material", 5.0f },
        { "band2Material", 5.0f },
        { "band3Material", 5.0f },
        { "band4Material", 5.0f },
        { "mix", 0.24f },
        { "inGain", 0.55f },
        { "decay", 6.0f },
        { "air", 0.72f },
        { "tilt", -0.15f },
        { "predelay", 30.0f },
        { "band4Decay", 0.6f },
        { "band1Size", 0.65f },
        { "band2Size", 0.65f },
        { "band3Size", 0.65f },
        { "band4Size", 0.65f },
        { "band1Stiffness", 0.7f },
        { "band2Stiffness", 0.7f },
        { "band3Stiffness", 0.7f },
        { "band4Stiffness", 0.7f },
    };
    // Aluminum Slosh
    const ProgramEntry program21[] = {
        { "band1Material", 1.0f },
        { "band2Material", 1.0f },
        { "band3Material", 1.0f },
        { "band4Material", 1.0f },
        { "mix", 0.3f },
        { "inGain", 0.85f },
        { "decay", 3.5f },
        { "air", 0.72f },
        { "tilt", 0.2f },
        { "band1Stiffness", 0.3f },
        { "band2Stiffness", 0.5f },
        { "band3Stiffness", 0.6f },
        { "band4Stiffness", 0.6f },
        { "band1Water", 0.7f },
        { "band2Water", 0.55f },
        { "band3Water", 0.4f },
        { "band4Water", 0.25f },
        { "band1WaterX", 0.4f },
        { "band2WaterX", 0.4f },
        { "band3WaterX", 0.4f },
        { "band4WaterX", 0.4f },
        { "band1WaterY", 0.55f },
        { "band2WaterY", 0.55f },
        { "band3WaterY", 0.55f },
        { "band4WaterY", 0.55f },
        { "sloshRate", 0.5f },
    };
    // Alloy Stack
    const ProgramEntry program22[] = {
        { "band1Material", 5.0f },
        { "band2Material", 3.0f },
        { "band3Material", 0.0f },
        { "band4Material", 2.0f },
        { "mix", 0.3f },
        { "inGain", 0.7f },
        { "decay", 4.5f },
        { "air", 0.67f },
        { "band4Level", 1.15f },
        { "band1Stiffness", 0.6f },
        { "band2Stiffness", 0.6f },
        { "band3Stiffness", 0.7f },
        { "band4Stiffness", 0.8f },
    };

    template <int N>
    constexpr FactoryProgram program (const char* name, const ProgramEntry (&entries)[N])
    {
        return { name, entries, N };
    }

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

const FactoryProgram* factoryPrograms() noexcept
{
    return programs;
}

} // namespace quelvane
