#include "factory_programs.h"
#include "parameter_catalogue.h"
#include "quelvane_processor.h"

#include <gtest/gtest.h>

using namespace quelvane;

// A value reaches the framework's value tree two ways: unsnapped through the range for a default
// (where the tree starts), snapped through the parameter when a program or host sets it. JUCE 7
// keeps whichever came last; JUCE 8 keeps the first when the two are nearly equal. Both releases
// agree only when both ways give the very same value, so these compare exactly.

namespace
{
// The plug-in's parameters in a value tree of their own, as the plug-in builds them.
class ParametersOnly final : public juce::AudioProcessor
{
public:
    ParametersOnly() : tree (*this, nullptr, "Quelvane", QuelvaneProcessor::createParameterLayout()) {}

    juce::RangedAudioParameter& parameter (const ParameterRow& row) { return *tree.getParameter (row.id); }
    float treeValue (const ParameterRow& row) { return tree.getRawParameterValue (row.id)->load(); }

    const juce::String getName() const override { return "parameters"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioProcessorValueTreeState tree;
};

void set (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}
} // namespace

TEST (ParameterDefaults, EveryDefaultComesBackExactlyWhicheverWayItTravels)
{
    ParametersOnly parameters;
    for (const auto& row : parameterCatalogue)
    {
        SCOPED_TRACE (row.id);
        auto& p = parameters.parameter (row);
        const float normalised = p.getDefaultValue();
        EXPECT_EQ (p.getNormalisableRange().convertFrom0to1 (normalised), row.defaultValue) << "unsnapped, as the tree starts";
        EXPECT_EQ (p.convertFrom0to1 (normalised), row.defaultValue) << "snapped, as the parameter holds it";
        EXPECT_EQ (parameters.treeValue (row), row.defaultValue) << "in the tree as built";

        // What choosing a program does first.
        set (p, normalised);
        EXPECT_EQ (parameters.treeValue (row), row.defaultValue) << "in the tree after the default was set";
        EXPECT_EQ (p.convertFrom0to1 (p.getValue()), row.defaultValue);
    }
}

TEST (ParameterDefaults, EveryProgramValueComesBackExactly)
{
    ParametersOnly parameters;
    for (int program = 0; program < factoryProgramCount; ++program)
    {
        const auto& entries = factoryPrograms()[program];
        SCOPED_TRACE (entries.name);
        for (int i = 0; i < entries.entryCount; ++i)
        {
            const auto& row = entries.entries[i].parameter.row();
            const float value = entries.entries[i].value;
            SCOPED_TRACE (row.id);
            auto& p = parameters.parameter (row);
            EXPECT_EQ (p.getNormalisableRange().convertFrom0to1 (p.convertTo0to1 (value)), value);
            set (p, p.convertTo0to1 (value));
            EXPECT_EQ (parameters.treeValue (row), value);
        }
    }
}
