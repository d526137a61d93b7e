#include "parameter_layout.h"

#include "parameter_ids.h"
#include "quelvane_processor.h"

#include <cmath>

namespace quelvane
{

juce::String bandParameterId (int bandNumber, const char* field)
{
    return "band" + juce::String (bandNumber) + field;
}

float skewForMidTravel (float start, float end, float mid)
{
    return static_cast<float> (std::log (0.5) / std::log ((static_cast<double> (mid) - start) / (static_cast<double> (end) - start)));
}

namespace
{
    constexpr float interval = 0.001f;

    struct FloatShape
    {
        float start, end, defaultValue;
        float mid = 0.0f; // 0 means linear
        const char* label = "";
    };

    juce::NormalisableRange<float> rangeFor (const FloatShape& shape)
    {
        const float skew = shape.mid > 0.0f ? skewForMidTravel (shape.start, shape.end, shape.mid) : 1.0f;
        return { shape.start, shape.end, interval, skew, false };
    }

    class LayoutBuilder
    {
    public:
        void addFloat (const juce::String& id, const juce::String& name, const FloatShape& shape, int version)
        {
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, version }, name, rangeFor (shape),
                                                                     shape.defaultValue,
                                                                     juce::AudioParameterFloatAttributes().withLabel (shape.label)));
        }

        void addChoice (const juce::String& id, const juce::String& name, const juce::StringArray& choices, int defaultIndex, int version)
        {
            layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, version }, name, choices, defaultIndex));
        }

        void addSwitch (const juce::String& id, const juce::String& name, int version)
        {
            addChoice (id, name, { "Off", "On" }, 0, version);
        }

        juce::AudioProcessorValueTreeState::ParameterLayout layout;
    };

    juce::String bandName (int band, const char* field)
    {
        return juce::String (bandNames[band - 1]) + " " + field;
    }

    struct PlateFieldShape
    {
        const char* name;
        FloatShape range;
    };

    // In registration order within a band; the IDs are in ids::plateFields.
    const PlateFieldShape plateFieldShapes[15] = {
        { "Size", { 0.0f, 1.0f, 0.5f } },
        { "Stiffness", { 0.0f, 1.0f, 1.0f } },
        { "Shape", { 1.0f, 3.0f, 2.0f } },
        { "Driver X", { 0.05f, 0.95f, 0.53f } },
        { "Driver Y", { 0.05f, 0.95f, 0.71f } },
        { "Pickup L X", { 0.05f, 0.95f, 0.23f } },
        { "Pickup L Y", { 0.05f, 0.95f, 0.38f } },
        { "Pickup R X", { 0.05f, 0.95f, 0.87f } },
        { "Pickup R Y", { 0.05f, 0.95f, 0.54f } },
        { "Water X", { 0.05f, 0.95f, 0.5f } },
        { "Water Y", { 0.05f, 0.95f, 0.5f } },
        { "Water", { 0.0f, 1.0f, 0.0f } },
        { "Orbit", { 0.0f, 1.0f, 0.0f } },
        { "Whoop", { 0.0f, 1.0f, 0.0f } },
        { "Drift", { 0.0f, 1.0f, 0.0f } },
    };
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuelvaneProcessor::createParameterLayout()
{
    LayoutBuilder b;

    b.addFloat (ids::mix, "Mix", { 0.0f, 1.0f, 0.35f }, 1);
    b.addFloat (ids::decay, "Decay", { 0.2f, 12.0f, 3.0f, 3.0f, "s" }, 1);
    b.addFloat (ids::air, "Air", { 0.0f, 1.0f, 0.5f }, 2);
    b.addFloat (ids::xover[0], "Xover Low", { 20.0f, 20000.0f, 250.0f, 250.0f, "Hz" }, 1);
    b.addFloat (ids::xover[1], "Xover Mid", { 20.0f, 20000.0f, 1000.0f, 1000.0f, "Hz" }, 1);
    b.addFloat (ids::xover[2], "Xover High", { 20.0f, 20000.0f, 4000.0f, 4000.0f, "Hz" }, 1);

    for (int band = 1; band <= 4; ++band)
    {
        b.addFloat (bandParameterId (band, ids::bandDecay), bandName (band, "Decay"), { 0.25f, 4.0f, 1.0f, 1.0f, "x" }, 1);
        b.addFloat (bandParameterId (band, ids::bandLevel), bandName (band, "Level"), { 0.0f, 2.0f, 1.0f }, 1);
    }

    b.addFloat (ids::inGain, "Drive", { 0.0f, 2.0f, 1.0f }, 1);
    b.addFloat (ids::tilt, "Tilt", { -1.0f, 1.0f, 0.0f }, 1);
    b.addFloat (ids::predelay, "Pre-Delay", { 0.0f, 250.0f, 0.0f, 60.0f, "ms" }, 1);
    b.addFloat (ids::wetLoCut, "Low Cut", { 20.0f, 250.0f, 35.0f, 60.0f, "Hz" }, 1);

    for (int band = 1; band <= 4; ++band)
        for (int field = 0; field < 15; ++field)
            b.addFloat (bandParameterId (band, ids::plateFields[field]), bandName (band, plateFieldShapes[field].name),
                        plateFieldShapes[field].range, 1);

    b.addFloat (ids::sloshRate, "Slosh Rate", { 0.1f, 3.0f, 0.8f, 0.8f, "Hz" }, 1);
    b.addFloat (ids::orbitRate, "Orbit Rate", { 0.02f, 5.0f, 0.5f, 0.5f, "Hz" }, 1);
    b.addChoice (ids::plates, "Plates", { "1", "2", "3", "4" }, 3, 1);
    b.addSwitch (ids::scOn, "Sidechain Modulation", 2);
    b.addFloat (ids::scWhoop, "Sidechain Whoop", { 0.0f, 1.0f, 0.0f }, 2);
    b.addFloat (ids::scSlosh, "Sidechain Slosh", { 0.0f, 1.0f, 0.0f }, 2);
    b.addFloat (ids::scFollow, "Sidechain Follow", { 0.0f, 1.0f, 0.5f }, 2);
    b.addFloat (ids::scBloom, "Sidechain Bloom", { 0.0f, 1.0f, 0.0f }, 2);
    b.addSwitch (ids::midiOn, "MIDI Control", 2);

    juce::StringArray metals;
    for (auto* name : materialNames)
        metals.add (name);
    for (int band = 1; band <= 4; ++band)
        b.addChoice (bandParameterId (band, ids::material), bandName (band, "Material"), metals, 0, 2);

    for (int band = 1; band <= 4; ++band)
    {
        b.addSwitch (bandParameterId (band, ids::mute), bandName (band, "Mute"), 2);
        b.addSwitch (bandParameterId (band, ids::solo), bandName (band, "Solo"), 2);
    }

    return std::move (b.layout);
}

} // namespace quelvane
