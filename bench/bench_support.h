#pragma once

// Shared by the benchmark files: the factory programs as engine settings, test signals, tables.

#include "engine_settings.h"
#include "mode_bank.h"
#include "mode_table.h"

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quelvane::bench
{

struct ProgramValue
{
    const char* id;
    float value;
};

// Parameter values that differ from the defaults, as in processor/factory_programs.cpp (the
// benchmarks cannot link the processor, so the values are repeated here).
struct BenchProgram
{
    const char* name;
    std::vector<ProgramValue> values;
};

inline const std::vector<BenchProgram>& benchPrograms()
{
    static const std::vector<BenchProgram> programs = {
        { "Default Plate", { { "mix", 0.35f } } },
        { "Four Plates",
          { { "mix", 0.4f }, { "band1Size", 0.75f }, { "band1Stiffness", 0.6f }, { "band1Shape", 1.6f }, { "band2Size", 0.55f },
            { "band2Shape", 2.4f }, { "band3Size", 0.45f }, { "band3Stiffness", 0.9f }, { "band4Size", 0.3f },
            { "band4Shape", 1.2f }, { "band4Level", 1.2f } } },
        { "Haunted Foundry",
          { { "mix", 0.3f }, { "decay", 5.0f }, { "air", 0.67f }, { "tilt", -0.25f }, { "predelay", 20.0f },
            { "band1Stiffness", 0.85f }, { "band2Stiffness", 0.85f }, { "band3Stiffness", 0.85f }, { "band4Stiffness", 0.85f },
            { "band1Drift", 0.8f }, { "band2Drift", 0.8f }, { "band3Drift", 0.8f }, { "band4Drift", 0.8f },
            { "band1Whoop", 0.45f }, { "band2Whoop", 0.45f }, { "band3Whoop", 0.45f }, { "band4Whoop", 0.45f },
            { "band2Orbit", 0.5f }, { "band3Orbit", 0.6f }, { "band4Orbit", 0.7f }, { "orbitRate", 0.35f } } },
        { "Water Bowl",
          { { "mix", 0.38f }, { "decay", 6.0f }, { "air", 0.72f }, { "band1Stiffness", 0.25f }, { "band2Stiffness", 0.4f },
            { "band1Water", 0.85f }, { "band2Water", 0.6f }, { "band3Water", 0.4f }, { "band4Water", 0.25f },
            { "band1WaterX", 0.36f }, { "band2WaterX", 0.36f }, { "band3WaterX", 0.36f }, { "band4WaterX", 0.36f },
            { "band1WaterY", 0.6f }, { "band2WaterY", 0.6f }, { "band3WaterY", 0.6f }, { "band4WaterY", 0.6f },
            { "sloshRate", 0.55f } } },
    };
    return programs;
}

// The parameter defaults in engine units (the record's own mix default is dry), then the program.
inline EngineSettings settingsFor (const BenchProgram& program)
{
    EngineSettings s {};
    s.mix = 0.35f;
    for (const auto& v : program.values)
    {
        const std::string id = v.id;
        if (id == "mix")
            s.mix = v.value;
        else if (id == "decay")
            s.decay = v.value;
        else if (id == "air")
            s.airFactor = 1.0f - 0.9f * v.value;
        else if (id == "tilt")
            s.tilt = v.value;
        else if (id == "predelay")
            s.predelayMs = v.value;
        else if (id == "sloshRate")
            s.sloshRate = v.value;
        else if (id == "orbitRate")
            s.orbitRate = v.value;
        else if (id.rfind ("band", 0) == 0)
        {
            const int b = id[4] - '1';
            const std::string field = id.substr (5);
            BandGeometry& g = s.geometry[b];
            if (field == "Size")
                g.sizeScale = sizeScaleFromSize (v.value);
            else if (field == "Stiffness")
                g.stiffness = v.value;
            else if (field == "Shape")
                g.shape = v.value;
            else if (field == "WaterX")
                g.waterX = v.value;
            else if (field == "WaterY")
                g.waterY = v.value;
            else if (field == "Level")
                s.bandLevel[b] = v.value;
            else if (field == "Water")
                s.water[b] = v.value;
            else if (field == "Drift")
                s.drift[b] = v.value;
            else if (field == "Whoop")
                s.whoop[b] = v.value;
            else if (field == "Orbit")
                s.orbit[b] = v.value;
            else
                throw std::runtime_error ("unknown band field " + field);
        }
        else
            throw std::runtime_error ("unknown parameter " + id);
    }
    return s;
}

inline EngineSettings defaultProgram() { return settingsFor (benchPrograms()[0]); }

inline std::vector<float> noise (size_t length, float amplitude = 0.5f)
{
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> out (length);
    for (auto& x : out)
        x = dist (random);
    return out;
}

inline ModeTableRequest requestFor (const EngineSettings& s, double rate)
{
    ModeTableRequest request;
    request.setGeometry (modeGeometryFrom (s));
    request.sampleRate = rate;
    return request;
}

// The default one-plate table (8192 modes), cut to the lowest `modes` modes.
inline std::unique_ptr<ModeTable> defaultTable (int modes, double rate)
{
    EngineSettings s = defaultProgram();
    s.plates = 1;
    auto table = std::make_unique<ModeTable>();
    buildModeTable (requestFor (s, rate), *table);
    if (modes < table->count)
        table->count = modes;
    return table;
}

} // namespace quelvane::bench
