/*
 * Checks each factory program against a text table of what it should set: the named parameters
 * take the listed values and every other parameter returns to its default. It also checks program
 * names, that out-of-range indices and renaming change nothing, that the selection is written into
 * the saved state, and that a program change reaches listeners as host gestures. expectedSettings
 * turns one table row into a map from parameter ID to plain value. The main test scrambles all
 * parameters before each program, so a parameter the program fails to reset shows up as off its
 * default.
 */
#include "factory_programs.h"
#include "processor_test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
// The programs as sound designers wrote them down; "band1-4 X = v" sets X in all four bands.
const std::pair<const char*, const char*> programTable[] = {
    { "Default Plate", "mix = 0.35" },
    { "Four Plates", "mix = 0.4; band1Size = 0.75; band1Stiffness = 0.6; band1Shape = 1.6; band2Size = 0.55; band2Shape = 2.4; band3Size = 0.45; band3Stiffness = 0.9; band4Size = 0.3; band4Shape = 1.2; band4Level = 1.2" },
    { "Vintage Dark", "mix = 0.35; tilt = -0.5; decay = 2.2; band4Decay = 0.5; band1-4 Stiffness = 0.85" },
    { "Bright Sheen", "mix = 0.35; decay = 4; air = 0.72; band4Level = 1.4" },
    { "Small Plate", "mix = 0.3; decay = 1.2; predelay = 10; band1-4 Size = 0.15" },
    { "Membrane Wash", "mix = 0.35; decay = 5; band1Decay = 0.6; band1-4 Stiffness = 0.15" },
    { "Long Bloom", "mix = 0.45; decay = 9; predelay = 45; band1Decay = 0.7; band4Decay = 0.6" },
    { "Water Bowl", "mix = 0.38; decay = 6; air = 0.72; band1Stiffness = 0.25; band2Stiffness = 0.4; band1Water = 0.85; band2Water = 0.6; band3Water = 0.4; band4Water = 0.25; band1-4 WaterX = 0.36; band1-4 WaterY = 0.6; sloshRate = 0.55" },
    { "Inverted Sky", "mix = 0.5; decay = 6; air = 1; band1Decay = 0.25; band2Decay = 0.6; band3Decay = 2.2; band4Decay = 4; band4Level = 1.4; tilt = 0.3; band4Size = 0.1; band4Stiffness = 1" },
    { "Waterphone Ghost", "mix = 0.45; inGain = 0.6; decay = 8; air = 0.94; predelay = 20; band3Decay = 2; band4Decay = 3; band4Level = 1.3; band1Size = 0.2; band2Size = 0.3; band3Size = 0.25; band4Size = 0.12; band1-4 Stiffness = 1; band1Shape = 1.414; band2Shape = 2.718; band3Shape = 1.732; band4Shape = 2.236; band1-4 DriverX = 0.11; band1-4 DriverY = 0.13; band1-4 PickLX = 0.07; band1-4 PickRX = 0.93" },
    { "Subterranean", "mix = 0.42; decay = 10; air = 0.33; tilt = -0.6; xover1 = 60; xover2 = 152; xover3 = 385; band1Level = 1.6; band4Decay = 0.5; band1Size = 1; band2Size = 0.9; band3Size = 0.8; band4Size = 0.7; band1Stiffness = 0; band2Stiffness = 0; band3Stiffness = 0.05; band4Stiffness = 0.1" },
    { "Nodal Comb", "mix = 0.45; inGain = 0.7; decay = 5; air = 0.78; band1-4 Shape = 2; band1-4 DriverX = 0.5; band1-4 DriverY = 0.5; band1-4 PickLX = 0.5; band1-4 PickLY = 0.3; band1-4 PickRX = 0.3; band1-4 PickRY = 0.5" },
    { "Formant Choir", "mix = 0.48; inGain = 0.27; decay = 7; air = 0.67; xover1 = 500; xover2 = 800; xover3 = 1280; band2Level = 1.3; band3Level = 1.3; band1Size = 0.8; band1Stiffness = 0; band2Size = 0.5; band2Stiffness = 0.35; band2Shape = 1.3; band3Size = 0.3; band3Stiffness = 0.8; band3Shape = 2.6; band4Size = 0.05; band4Stiffness = 1; band4Shape = 1.15" },
    { "Glass Gong", "mix = 0.5; decay = 12; air = 1; predelay = 80; band1Decay = 0.6; band4Decay = 0.6; band4Level = 0.6; xover3 = 3500; band1-4 Size = 0.85; band1-4 Stiffness = 0.75; band1Shape = 1.9; band2Shape = 2.1; band3Shape = 1.7; band4Shape = 2.3" },
    { "Single Plate", "mix = 0.35; plates = 0; band1Size = 0.6" },
    { "Haunted Foundry", "mix = 0.3; decay = 5; air = 0.67; tilt = -0.25; predelay = 20; band1-4 Stiffness = 0.85; band1-4 Drift = 0.8; band1-4 Whoop = 0.45; band2Orbit = 0.5; band3Orbit = 0.6; band4Orbit = 0.7; orbitRate = 0.35" },
    { "Aluminum Air", "band1-4 Material = 1; mix = 0.33; decay = 3.5; air = 0.78; band4Level = 1.2; band1-4 Size = 0.55; band1-4 Stiffness = 0.7" },
    { "Titanium Glass", "band1-4 Material = 2; mix = 0.32; decay = 4; air = 0.8; band4Level = 1.3; band1-4 Stiffness = 0.9; band1-4 Shape = 1.8" },
    { "Brass Parlor", "band1-4 Material = 3; mix = 0.28; inGain = 0.6; decay = 4.5; air = 0.5; tilt = -0.25; band1Level = 1.1; band1-4 Stiffness = 0.55" },
    { "Copper Muted", "band1-4 Material = 4; mix = 0.35; decay = 8; air = 0.44; tilt = -0.4; predelay = 8; band1-4 Size = 0.45; band1-4 Stiffness = 0.5" },
    { "Bronze Temple", "band1-4 Material = 5; mix = 0.24; inGain = 0.55; decay = 6; air = 0.72; tilt = -0.15; predelay = 30; band4Decay = 0.6; band1-4 Size = 0.65; band1-4 Stiffness = 0.7" },
    { "Aluminum Slosh", "band1-4 Material = 1; mix = 0.3; inGain = 0.85; decay = 3.5; air = 0.72; tilt = 0.2; band1Stiffness = 0.3; band2Stiffness = 0.5; band3Stiffness = 0.6; band4Stiffness = 0.6; band1Water = 0.7; band2Water = 0.55; band3Water = 0.4; band4Water = 0.25; band1-4 WaterX = 0.4; band1-4 WaterY = 0.55; sloshRate = 0.5" },
    { "Alloy Stack", "band1Material = 5; band2Material = 3; band3Material = 0; band4Material = 2; mix = 0.3; inGain = 0.7; decay = 4.5; air = 0.67; band4Level = 1.15; band1Stiffness = 0.6; band2Stiffness = 0.6; band3Stiffness = 0.7; band4Stiffness = 0.8" },
};

// Splits the text on ";" into "id = value" entries and returns parameter ID to plain value. An ID
// given twice keeps its later value, because map assignment overwrites. For example, "band1-4 Size
// = 0.15" becomes band1Size, band2Size, band3Size and band4Size, each 0.15.
std::map<juce::String, float> expectedSettings (const juce::String& text)
{
    std::map<juce::String, float> settings;
    for (const auto& entry : juce::StringArray::fromTokens (text, ";", {}))
    {
        // The ID is the trimmed text before the first "="; the value is everything after it, read
        // with getFloatValue.
        auto id = entry.upToFirstOccurrenceOf ("=", false, false).trim();
        const float value = entry.fromFirstOccurrenceOf ("=", false, false).trim().getFloatValue();
        // The prefix ends in a space, so the text after the first space is the bare field.
        // "band1-4 Stiffness" yields "Stiffness", which is then glued to "band1" through "band4".
        if (id.startsWith ("band1-4 "))
            for (int b = 1; b <= 4; ++b)
                settings["band" + juce::String (b) + id.fromFirstOccurrenceOf (" ", false, false)] = value;
        else
            settings[id] = value;
    }
    return settings;
}

// getDefaultValue is normalised 0..1; converting it through the parameter gives the plain value a
// program would have to restore.
float defaultPlain (juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getDefaultValue());
}

// Everything away from its default, so a program must reset it.
void scramble (QuelvaneProcessor& processor)
{
    // A fixed seed gives the same scrambled values on every run, so a failure can be repeated.
    juce::Random random (99);
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (random.nextFloat());
}
} // namespace

TEST (FactoryPrograms, EveryProgramIsItsSettingsOnTopOfTheDefaults)
{
    QuelvaneProcessor processor;
    // The table and the processor must list the same number of programs; otherwise the loop below
    // would index past the end of the table.
    ASSERT_EQ (std::size (programTable), static_cast<size_t> (factoryProgramCount));
    for (int index = 0; index < factoryProgramCount; ++index)
    {
        const auto& [name, text] = programTable[index];
        SCOPED_TRACE (name);
        EXPECT_EQ (processor.getProgramName (index), name);

        // Scrambling before each program means a parameter the program leaves untouched can't pass
        // by happening to be at its default already.
        scramble (processor);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);
        // A valid selection must also raise the selected flag, which the saved state carries.
        EXPECT_TRUE (processor.programChoice().programSelected);

        const auto expected = expectedSettings (text);
        for (auto* parameter : processor.getParameters())
        {
            // Every parameter is assumed to be ranged; the cast result is dereferenced without a
            // null check.
            auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto it = expected.find (ranged.paramID);
            // A parameter named in the table must hold the table value; any other must hold its
            // default.
            const float want = it != expected.end() ? it->second : defaultPlain (ranged);
            // The tolerance is 1e-5 absolute plus one part per million of the wanted value. For
            // xover3 = 3500 that allows about 0.0035, which absorbs float rounding on large Hz
            // values.
            EXPECT_NEAR (plainValue (processor, ranged.paramID), want, 1e-5f + 1e-6f * std::abs (want)) << ranged.paramID;
        }
    }
}

TEST (FactoryPrograms, NamedExamples)
{
    QuelvaneProcessor processor;
    // Program 14 is "Single Plate". Its "plates = 0" is choice index 0, which the parameter shows
    // as the text "1".
    processor.setCurrentProgram (14);
    EXPECT_EQ (processor.parameterTree().getParameter ("plates")->getCurrentValueAsText(), "1");
    EXPECT_FLOAT_EQ (plainValue (processor, "band1Size"), 0.6f);

    // Program 22 is "Alloy Stack", with material indices 5, 3, 0 and 2. Against the choice list
    // Steel, Aluminum, Titanium, Brass, Copper, Bronze, these read as Bronze, Brass, Steel and
    // Titanium.
    processor.setCurrentProgram (22);
    const char* metals[] = { "Bronze", "Brass", "Steel", "Titanium" };
    for (int b = 1; b <= 4; ++b)
        EXPECT_EQ (processor.parameterTree().getParameter ("band" + juce::String (b) + "Material")->getCurrentValueAsText(), metals[b - 1]);
}

TEST (FactoryPrograms, OutOfRangeIndicesChangeNothingAndRenamingIsIgnored)
{
    QuelvaneProcessor processor;
    processor.setCurrentProgram (4);
    setPlain (processor, "mix", 0.77f);
    // The table has 23 programs, indices 0 to 22, so 23 is the first index past the end. -1 and
    // 1000 cover the negative and the far cases.
    for (int index : { 23, -1, 1000 })
    {
        processor.setCurrentProgram (index);
        // An ignored index must neither move the current program nor reapply it, so the hand-set
        // mix of 0.77 survives.
        EXPECT_EQ (processor.getCurrentProgram(), 4);
        EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 0.77f);
        // A name asked for outside the program range comes back as an empty string.
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }
    // Factory names are fixed: the rename call is accepted but program 4 keeps its name.
    processor.changeProgramName (4, "Renamed");
    EXPECT_EQ (processor.getProgramName (4), "Small Plate");
}

TEST (FactoryPrograms, SelectionIsCarriedInTheSavedState)
{
    QuelvaneProcessor processor;
    processor.setCurrentProgram (7);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The first 8 bytes of the state block are skipped, and the rest is read as UTF-8 text so the
    // program attributes can be searched for as a string.
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8));
    EXPECT_TRUE (text.contains ("quelvaneProgram=\"7\" quelvaneProgramSelected=\"1\""));
}

TEST (FactoryPrograms, EveryChangeIsAHostGesture)
{
    // Counts each listener callback kind separately, so a change without a matching begin or end
    // shows up as unequal totals.
    struct GestureCounter : juce::AudioProcessorListener
    {
        int begins = 0, ends = 0, changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    } counter;

    QuelvaneProcessor processor;
    processor.addListener (&counter);
    // Program 1 is "Four Plates", with 11 entries in the table. Its reset touches all 99
    // parameters, and then each setting is a gesture of its own.
    processor.setCurrentProgram (1); // 99 resets, then 11 settings
    processor.removeListener (&counter);
    // 99 resets plus 11 settings give 110, and each needs one begin, one change and one end.
    EXPECT_EQ (counter.begins, 110);
    EXPECT_EQ (counter.ends, 110);
    EXPECT_EQ (counter.changes, 110);
}
