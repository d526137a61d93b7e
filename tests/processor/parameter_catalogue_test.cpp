/*
 * Holds the parameter catalogue to the engine and to the settings reader. A default-constructed
 * EngineSettings must match what EngineSettingsReader reads from a fresh processor, with mix as
 * the single exception. Catalogue IDs must be unique, each must be found by findParameter, and the
 * band rows must cover every band and field. Band helpers count from zero and throw outside 0 to
 * 3. With random parameter values, each value must come out of the reader in its own field,
 * directly or through its conversion function.
 */
#include "engine_settings_reader.h"
#include "parameter_catalogue.h"
#include "processor_test_support.h"
#include "quelvane_processor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace quelvane;

// The engine's record carries its own defaults for the moments before the first block's settings
// arrive; a fresh plug-in's parameters, read as the audio thread reads them, must say the same.
TEST (ParameterCatalogue, EngineDefaultsAreTheCataloguesDefaults)
{
    // The reader sees a freshly built tree, so every parameter is at its catalogue default.
    QuelvaneProcessor processor;
    const EngineSettings fromCatalogue = EngineSettingsReader (processor.parameterTree()).read();
    // Value-initialised, this record holds the engine's own defaults.
    const EngineSettings engine {};

    // Keeps a name with both values, so a failed comparison says which field differs.
    struct Field
    {
        std::string name;
        float engine, catalogue;
    };
    // Bools and ints are cast to float so that every field goes through the same EXPECT_FLOAT_EQ
    // loop.
    std::vector<Field> fields {
        { "decay", engine.decay, fromCatalogue.decay },
        { "airFactor", engine.airFactor, fromCatalogue.airFactor },
        { "sloshRate", engine.sloshRate, fromCatalogue.sloshRate },
        { "orbitRate", engine.orbitRate, fromCatalogue.orbitRate },
        { "sidechainOn", static_cast<float> (engine.sidechainOn), static_cast<float> (fromCatalogue.sidechainOn) },
        { "scWhoop", engine.scWhoop, fromCatalogue.scWhoop },
        { "scSlosh", engine.scSlosh, fromCatalogue.scSlosh },
        { "scFollow", engine.scFollow, fromCatalogue.scFollow },
        { "scBloom", engine.scBloom, fromCatalogue.scBloom },
        { "midiOn", static_cast<float> (engine.midiOn), static_cast<float> (fromCatalogue.midiOn) },
        { "inGain", engine.inGain, fromCatalogue.inGain },
        { "tilt", engine.tilt, fromCatalogue.tilt },
        { "predelayMs", engine.predelayMs, fromCatalogue.predelayMs },
        { "wetLoCutHz", engine.wetLoCutHz, fromCatalogue.wetLoCutHz },
        { "plates", static_cast<float> (engine.plates), static_cast<float> (fromCatalogue.plates) },
    };
    for (int i = 0; i < 3; ++i)
        fields.push_back ({ "xover" + std::to_string (i + 1), engine.xover[i], fromCatalogue.xover[i] });
    // The prefix counts bands from zero ("band 0 "), unlike the parameter IDs, which start at
    // band1.
    for (int b = 0; b < maxBands; ++b)
    {
        const auto band = "band " + std::to_string (b) + " ";
        const auto& e = engine.geometry[b];
        const auto& c = fromCatalogue.geometry[b];
        const std::vector<Field> bandFields {
            { "decay", engine.bandDecay[b], fromCatalogue.bandDecay[b] },
            { "level", engine.bandLevel[b], fromCatalogue.bandLevel[b] },
            { "water", engine.water[b], fromCatalogue.water[b] },
            { "orbit", engine.orbit[b], fromCatalogue.orbit[b] },
            { "whoop", engine.whoop[b], fromCatalogue.whoop[b] },
            { "drift", engine.drift[b], fromCatalogue.drift[b] },
            { "material", static_cast<float> (engine.material[b]), static_cast<float> (fromCatalogue.material[b]) },
            { "sizeScale", e.sizeScale, c.sizeScale },
            { "stiffness", e.stiffness, c.stiffness },
            { "shape", e.shape, c.shape },
            { "driverX", e.driverX, c.driverX },
            { "driverY", e.driverY, c.driverY },
            { "pickLX", e.pickLX, c.pickLX },
            { "pickLY", e.pickLY, c.pickLY },
            { "pickRX", e.pickRX, c.pickRX },
            { "pickRY", e.pickRY, c.pickRY },
            { "waterX", e.waterX, c.waterX },
            { "waterY", e.waterY, c.waterY },
        };
        for (const auto& f : bandFields)
            fields.push_back ({ band + f.name, f.engine, f.catalogue });
    }
    // The eleven geometry floats, sizeScale through waterY, are listed above. Adding a geometry
    // value changes the count and stops compilation until it is listed here too.
    static_assert (bandGeometryFloatCount == 11, "a new geometry value needs its line above");

    for (const auto& f : fields)
        EXPECT_FLOAT_EQ (f.engine, f.catalogue) << f.name;

    // The one deliberate difference: the record alone is dry, so nothing is heard before the
    // parameters arrive; the plug-in opens at its catalogue mix.
    EXPECT_EQ (engine.mix, 0.0f);
    // The reader's mix must equal the catalogue row's default, not the engine record's zero.
    EXPECT_FLOAT_EQ (fromCatalogue.mix, param::mix.row().defaultValue);
}

TEST (ParameterCatalogue, EveryIdIsOneRowAndEveryBandFieldHasOneRowPerBand)
{
    // A set of IDs catches duplicates: insert reports false for an ID already seen.
    std::set<std::string> ids;
    int bandRows = 0;
    for (const auto& row : parameterCatalogue)
    {
        EXPECT_TRUE (ids.insert (row.id).second) << row.id;
        // Lookup by ID must return the very row in the catalogue, not an equal copy.
        EXPECT_EQ (findParameter (row.id), &row) << row.id;
        // A negative bandIndex marks a global row; only band rows are counted and looked up by
        // band and field.
        if (row.bandIndex >= 0)
        {
            ++bandRows;
            // Looking a band row up by its index and field must lead back to the same ID.
            EXPECT_EQ (bandParameter (row.bandIndex, row.field).row().id, row.id);
        }
    }
    // Every band field must have exactly one row in every band, and no extra band rows may exist.
    EXPECT_EQ (bandRows, bandCount * bandFieldCount);
    // IDs number bands 1 to 4, so band0 and band5 must not exist, and the retired ID must be gone.
    EXPECT_EQ (findParameter ("band0Size"), nullptr);
    EXPECT_EQ (findParameter ("band5Size"), nullptr);
    EXPECT_EQ (findParameter (retiredDecaySlopeId), nullptr);
}

// Band indices count from zero; a number as the IDs write it (1-4) is a mistake, caught.
TEST (ParameterCatalogue, BandIndicesCountFromZero)
{
    // Index 0 names band1 and index 3 names band4: the ID number is the index plus one.
    EXPECT_STREQ (bandParameterId (0, BandField::stiffness), "band1Stiffness");
    EXPECT_STREQ (bandParameterId (3, BandField::solo), "band4Solo");
    // Index 2 is the third band, whose display name begins "Hi-Mid".
    EXPECT_STREQ (bandParameter (2, BandField::material).row().name, "Hi-Mid Material");
    // -1 and 4 are just outside 0 to 3, and both must throw rather than return an ID.
    for (int wrong : { -1, 4 })
        EXPECT_THROW (bandParameterId (wrong, BandField::size), std::out_of_range) << wrong;
}

// The reader binds parameters by catalogue handle; here each is named as saved states name it, set
// to a value of its own, and found in its own engine field.
TEST (ParameterCatalogue, TheReaderTakesEachParameterIntoItsOwnField)
{
    // Random normalised values between 0.2 and 0.8, seeded at 7, keep every parameter away from
    // both ends of its range.
    QuelvaneProcessor processor;
    juce::Random random (7);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.2f + 0.6f * random.nextFloat());
    // Switches off, so no band is muted; crossovers far apart, so spacing leaves them as set.
    for (const char* id : { "sc_on", "midi_on", "band1Mute", "band2Mute", "band3Mute", "band4Mute", "band1Solo", "band2Solo", "band3Solo", "band4Solo" })
        processor.parameterTree().getParameter (id)->setValueNotifyingHost (0.0f);
    // Crossovers set in plain Hz: 100, 1000 and 8000 are far enough apart to be read back
    // unchanged.
    const std::pair<const char*, float> crossovers[] { { "xover1", 100.0f }, { "xover2", 1000.0f }, { "xover3", 8000.0f } };
    for (const auto& [id, hz] : crossovers)
        quelvane::testing::setPlain (processor, id, hz);

    // One read of the whole tree gives the record every comparison below is checked against.
    const auto s = EngineSettingsReader (processor.parameterTree()).read();
    // Gives a parameter's plain value, the value the reader is expected to pass on unchanged.
    const auto raw = [&processor] (const juce::String& id) { return quelvane::testing::plainValue (processor, id); };

    // These globals go straight through: the engine field must equal the parameter's plain value.
    const std::pair<const char*, float> globals[] {
        { "mix", s.mix },
        { "decay", s.decay },
        { "sloshRate", s.sloshRate },
        { "orbitRate", s.orbitRate },
        { "sc_whoop", s.scWhoop },
        { "sc_slosh", s.scSlosh },
        { "sc_follow", s.scFollow },
        { "sc_bloom", s.scBloom },
        { "inGain", s.inGain },
        { "tilt", s.tilt },
        { "predelay", s.predelayMs },
        { "wetLoCut", s.wetLoCutHz },
        { "xover1", s.xover[0] },
        { "xover2", s.xover[1] },
        { "xover3", s.xover[2] },
    };
    for (const auto& [id, value] : globals)
        EXPECT_FLOAT_EQ (value, raw (id)) << id;
    // Air is stored inverted: an air of 0.5 gives an airFactor of 1 - 0.45 = 0.55, and an air of 1
    // gives 0.1.
    EXPECT_FLOAT_EQ (s.airFactor, 1.0f - 0.9f * raw ("air"));
    // Plates is a choice and reaches the engine through platesFromChoice, not as its raw index.
    EXPECT_EQ (s.plates, platesFromChoice (raw ("plates")));
    // Both switches were turned off above, so both flags must read false.
    EXPECT_FALSE (s.sidechainOn);
    EXPECT_FALSE (s.midiOn);

    // b is the zero-based engine index; the IDs use b + 1.
    for (int b = 0; b < maxBands; ++b)
    {
        const auto band = "band" + juce::String (b + 1);
        const auto& g = s.geometry[b];
        const std::pair<const char*, float> fields[] {
            { "Decay", s.bandDecay[b] },
            { "Level", s.bandLevel[b] },
            { "Water", s.water[b] },
            { "Orbit", s.orbit[b] },
            { "Whoop", s.whoop[b] },
            { "Drift", s.drift[b] },
            { "Stiffness", g.stiffness },
            { "Shape", g.shape },
            { "DriverX", g.driverX },
            { "DriverY", g.driverY },
            { "PickLX", g.pickLX },
            { "PickLY", g.pickLY },
            { "PickRX", g.pickRX },
            { "PickRY", g.pickRY },
            { "WaterX", g.waterX },
            { "WaterY", g.waterY },
        };
        for (const auto& [field, value] : fields)
            EXPECT_FLOAT_EQ (value, raw (band + field)) << band << field;
        // Size is not stored raw: the engine gets the result of sizeScaleFromSize.
        EXPECT_FLOAT_EQ (g.sizeScale, sizeScaleFromSize (raw (band + "Size"))) << band;
        // The material index goes through materialFromChoice before it reaches the engine.
        EXPECT_EQ (s.material[b], materialFromChoice (raw (band + "Material"))) << band;
    }
}
