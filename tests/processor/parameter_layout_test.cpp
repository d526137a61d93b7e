/*
 * Checks the processor's parameter layout against tables written out here. It checks that there
 * are 99 parameters in a fixed registration order. For each float parameter it checks the name,
 * range, 0.001 step, default, plain value at mid travel, label and version hint, and for each
 * choice or switch its options, default index and version hint. expectedOrder builds the order
 * partly from the same plate-field table that the float test uses.
 */
#include "parameter_catalogue.h"
#include "quelvane_processor.h"

#include <gtest/gtest.h>

using namespace quelvane;

namespace
{
// midTravel is the plain value at normalised 0.5. It differs from the middle of the range where
// the range is skewed: decay 0.2 to 12 gives 3, and predelay 0 to 250 gives 60.
struct ExpectedFloat
{
    const char* id;
    const char* name;
    float start, end, defaultValue, midTravel;
    const char* label;
    int version;
};

// Every float parameter with its plain value at normalised 0.5.
const ExpectedFloat globalFloats[] = {
    { "mix", "Mix", 0, 1, 0.35f, 0.5f, "", 1 },
    { "decay", "Decay", 0.2f, 12, 3, 3, "s", 1 },
    { "air", "Air", 0, 1, 0.5f, 0.5f, "", 2 },
    { "xover1", "Xover Low", 20, 20000, 250, 250, "Hz", 1 },
    { "xover2", "Xover Mid", 20, 20000, 1000, 1000, "Hz", 1 },
    { "xover3", "Xover High", 20, 20000, 4000, 4000, "Hz", 1 },
    { "inGain", "Drive", 0, 2, 1, 1, "", 1 },
    { "tilt", "Tilt", -1, 1, 0, 0, "", 1 },
    { "predelay", "Pre-Delay", 0, 250, 0, 60, "ms", 1 },
    { "wetLoCut", "Low Cut", 20, 250, 35, 60, "Hz", 1 },
    { "sloshRate", "Slosh Rate", 0.1f, 3, 0.8f, 0.8f, "Hz", 1 },
    { "orbitRate", "Orbit Rate", 0.02f, 5, 0.5f, 0.5f, "Hz", 1 },
    { "sc_whoop", "Sidechain Whoop", 0, 1, 0, 0.5f, "", 2 },
    { "sc_slosh", "Sidechain Slosh", 0, 1, 0, 0.5f, "", 2 },
    { "sc_follow", "Sidechain Follow", 0, 1, 0.5f, 0.5f, "", 2 },
    { "sc_bloom", "Sidechain Bloom", 0, 1, 0, 0.5f, "", 2 },
};

// Mid travel isn't listed here: the float test expects every plate field to be linear, with (start
// + end) / 2 at normalised 0.5.
struct ExpectedPlateField
{
    const char* field;
    const char* name;
    float start, end, defaultValue;
};

// The order of these rows is also each band's registration order in expectedOrder.
const ExpectedPlateField plateFields[] = {
    { "Size", "Size", 0, 1, 0.5f },
    { "Stiffness", "Stiffness", 0, 1, 1 },
    { "Shape", "Shape", 1, 3, 2 },
    { "DriverX", "Driver X", 0.05f, 0.95f, 0.53f },
    { "DriverY", "Driver Y", 0.05f, 0.95f, 0.71f },
    { "PickLX", "Pickup L X", 0.05f, 0.95f, 0.23f },
    { "PickLY", "Pickup L Y", 0.05f, 0.95f, 0.38f },
    { "PickRX", "Pickup R X", 0.05f, 0.95f, 0.87f },
    { "PickRY", "Pickup R Y", 0.05f, 0.95f, 0.54f },
    { "WaterX", "Water X", 0.05f, 0.95f, 0.5f },
    { "WaterY", "Water Y", 0.05f, 0.95f, 0.5f },
    { "Water", "Water", 0, 1, 0 },
    { "Orbit", "Orbit", 0, 1, 0 },
    { "Whoop", "Whoop", 0, 1, 0 },
    { "Drift", "Drift", 0, 1, 0 },
};

// Every parameter is assumed to carry an ID; the cast result is used without a null check.
juce::String versionedId (const juce::AudioProcessorParameter* p)
{
    return dynamic_cast<const juce::AudioProcessorParameterWithID*> (p)->paramID;
}

// Groups add up to 6 globals, 8 band decay/level, 4 input, 60 plate fields, 9 rates and switches,
// 4 materials and 8 mute/solo, which is 99.
juce::StringArray expectedOrder()
{
    juce::StringArray order { "mix", "decay", "air", "xover1", "xover2", "xover3" };
    for (int b = 1; b <= 4; ++b)
        order.addArray ({ "band" + juce::String (b) + "Decay", "band" + juce::String (b) + "Level" });
    order.addArray ({ "inGain", "tilt", "predelay", "wetLoCut" });
    for (int b = 1; b <= 4; ++b)
        for (const auto& f : plateFields)
            order.add ("band" + juce::String (b) + f.field);
    order.addArray ({ "sloshRate", "orbitRate", "plates", "sc_on", "sc_whoop", "sc_slosh", "sc_follow", "sc_bloom", "midi_on" });
    for (int b = 1; b <= 4; ++b)
        order.add ("band" + juce::String (b) + "Material");
    for (int b = 1; b <= 4; ++b)
        order.addArray ({ "band" + juce::String (b) + "Mute", "band" + juce::String (b) + "Solo" });
    return order;
}

void expectFloat (QuelvaneProcessor& processor, const juce::String& id, const juce::String& name, float start, float end,
                  float defaultValue, float midTravel, const juce::String& label, int version)
{
    SCOPED_TRACE (id.toStdString());
    auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameterTree().getParameter (id));
    ASSERT_NE (p, nullptr);
    // A maximum length of 100 is enough that the full name comes back untruncated.
    EXPECT_EQ (p->getName (100), name);
    EXPECT_EQ (p->getLabel(), label);
    EXPECT_EQ (p->getVersionHint(), version);
    const auto& range = p->getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, start);
    EXPECT_FLOAT_EQ (range.end, end);
    EXPECT_FLOAT_EQ (range.interval, 0.001f);
    EXPECT_FALSE (range.symmetricSkew);
    // getDefaultValue is called through the AudioProcessorParameter base, and its normalised
    // result is converted to a plain value.
    EXPECT_FLOAT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), defaultValue);
    EXPECT_FLOAT_EQ (p->convertFrom0to1 (0.5f), midTravel);
    EXPECT_TRUE (p->isAutomatable());
    EXPECT_FALSE (p->isMetaParameter());
    EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
}
} // namespace

TEST (ParameterLayout, NinetyNineParametersInRegistrationOrder)
{
    QuelvaneProcessor processor;
    const auto& params = processor.getParameters();
    const auto order = expectedOrder();
    // Both the processor and the built order must hold exactly parameterCount IDs before they are
    // compared position by position.
    ASSERT_EQ (params.size(), parameterCount);
    ASSERT_EQ (order.size(), parameterCount);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ (versionedId (params[i]), order[i]) << "position " << i;
    EXPECT_EQ (versionedId (params.getFirst()), "mix");
    EXPECT_EQ (versionedId (params.getLast()), "band4Solo");
}

TEST (ParameterLayout, FloatRangesDefaultsLabelsAndMidTravel)
{
    QuelvaneProcessor processor;
    for (const auto& e : globalFloats)
        expectFloat (processor, e.id, e.name, e.start, e.end, e.defaultValue, e.midTravel, e.label, e.version);

    for (int b = 1; b <= 4; ++b)
    {
        // bandNames is zero-based, so band b takes entry b - 1.
        const juce::String band = bandNames[b - 1];
        const auto prefix = "band" + juce::String (b);
        // Band decay runs 0.25 to 4 with the label "x", and its default of 1 sits at mid travel,
        // so the range is skewed.
        expectFloat (processor, prefix + "Decay", band + " Decay", 0.25f, 4, 1, 1, "x", 1);
        expectFloat (processor, prefix + "Level", band + " Level", 0, 2, 1, 1, "", 1);
        for (const auto& f : plateFields)
            expectFloat (processor, prefix + f.field, band + " " + f.name, f.start, f.end, f.defaultValue,
                         (f.start + f.end) / 2, "", 1);
    }
}

TEST (ParameterLayout, ChoicesAndSwitches)
{
    QuelvaneProcessor processor;
    struct ExpectedChoice
    {
        juce::String id, name;
        juce::StringArray choices;
        int defaultIndex, version;
    };
    std::vector<ExpectedChoice> expected {
        { "plates", "Plates", { "1", "2", "3", "4" }, 3, 1 },
        { "sc_on", "Sidechain Modulation", { "Off", "On" }, 0, 2 },
        { "midi_on", "MIDI Control", { "Off", "On" }, 0, 2 },
    };
    for (int b = 1; b <= 4; ++b)
    {
        const juce::String band = bandNames[b - 1];
        const auto prefix = "band" + juce::String (b);
        expected.push_back ({ prefix + "Material", band + " Material", { "Steel", "Aluminum", "Titanium", "Brass", "Copper", "Bronze" }, 0, 2 });
        expected.push_back ({ prefix + "Mute", band + " Mute", { "Off", "On" }, 0, 2 });
        expected.push_back ({ prefix + "Solo", band + " Solo", { "Off", "On" }, 0, 2 });
    }

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id.toStdString());
        auto* p = dynamic_cast<juce::AudioParameterChoice*> (processor.parameterTree().getParameter (e.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->choices, e.choices);
        // The processor is fresh, so the current index is the default index.
        EXPECT_EQ (p->getIndex(), e.defaultIndex);
        EXPECT_EQ (p->getVersionHint(), e.version);
        EXPECT_EQ (p->getLabel(), "");
    }
}
