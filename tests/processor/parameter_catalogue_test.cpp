#include "engine_settings_reader.h"
#include "parameter_catalogue.h"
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
    QuelvaneProcessor processor;
    const EngineSettings fromCatalogue = EngineSettingsReader (processor.parameters).read();
    const EngineSettings engine {};

    struct Field
    {
        std::string name;
        float engine, catalogue;
    };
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
    static_assert (bandGeometryFloatCount == 11, "a new geometry value needs its line above");

    for (const auto& f : fields)
        EXPECT_FLOAT_EQ (f.engine, f.catalogue) << f.name;

    // The one deliberate difference: the record alone is dry, so nothing is heard before the
    // parameters arrive; the plug-in opens at its catalogue mix.
    EXPECT_EQ (engine.mix, 0.0f);
    EXPECT_FLOAT_EQ (fromCatalogue.mix, param::mix.row().defaultValue);
}

TEST (ParameterCatalogue, EveryIdIsOneRowAndEveryBandFieldHasOneRowPerBand)
{
    std::set<std::string> ids;
    int bandRows = 0;
    for (const auto& row : parameterCatalogue)
    {
        EXPECT_TRUE (ids.insert (row.id).second) << row.id;
        EXPECT_EQ (findParameter (row.id), &row) << row.id;
        if (row.bandIndex >= 0)
        {
            ++bandRows;
            EXPECT_EQ (bandParameter (row.bandIndex, row.field).row().id, row.id);
        }
    }
    EXPECT_EQ (bandRows, bandCount * bandFieldCount);
    EXPECT_EQ (findParameter ("band0Size"), nullptr);
    EXPECT_EQ (findParameter ("band5Size"), nullptr);
    EXPECT_EQ (findParameter (retiredDecaySlopeId), nullptr);
}

// Band indices count from zero; a number as the IDs write it (1-4) is a mistake, caught.
TEST (ParameterCatalogue, BandIndicesCountFromZero)
{
    EXPECT_STREQ (bandParameterId (0, BandField::stiffness), "band1Stiffness");
    EXPECT_STREQ (bandParameterId (3, BandField::solo), "band4Solo");
    EXPECT_STREQ (bandParameter (2, BandField::material).row().name, "Hi-Mid Material");
    for (int wrong : { -1, 4 })
        EXPECT_THROW (bandParameterId (wrong, BandField::size), std::out_of_range) << wrong;
}
