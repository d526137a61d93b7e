#pragma once

// Shared by the benchmark files: the factory programs as engine settings, test signals, tables.

#include "engine_settings.h"
#include "factory_programs.h"
#include "mode_bank.h"
#include "mode_table.h"

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quelvane::bench
{

// The factory programs the benchmarks play, from the processor's own table.
struct BenchProgram
{
    const char* name;
    const ProgramEntry* values;
    int count;
};

inline const std::vector<BenchProgram>& benchPrograms()
{
    static const std::vector<BenchProgram> programs = [] {
        std::vector<BenchProgram> chosen;
        for (const char* name : { "Default Plate", "Four Plates", "Haunted Foundry", "Water Bowl" })
        {
            const FactoryProgram* found = nullptr;
            for (int i = 0; i < factoryProgramCount; ++i)
                if (std::string (factoryPrograms()[i].name) == name)
                    found = &factoryPrograms()[i];
            if (found == nullptr)
                throw std::runtime_error (std::string ("no factory program ") + name);
            chosen.push_back ({ found->name, found->entries, found->entryCount });
        }
        return chosen;
    }();
    return programs;
}

// Every factory program, in host program order.
inline BenchProgram factoryBenchProgram (int index)
{
    const FactoryProgram& p = factoryPrograms()[index];
    return { p.name, p.entries, p.entryCount };
}

// The parameter defaults in engine units (the record's own mix default is dry), then the program.
inline EngineSettings settingsFor (const BenchProgram& program)
{
    EngineSettings s {};
    s.mix = 0.35f;
    for (int i = 0; i < program.count; ++i)
    {
        const ProgramEntry& v = program.values[i];
        const std::string id = v.parameterId;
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
        else if (id == "inGain")
            s.inGain = v.value;
        else if (id == "plates")
            s.plates = platesFromChoice (v.value);
        else if (id.rfind ("xover", 0) == 0)
            s.xover[id[5] - '1'] = v.value;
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
            else if (field == "DriverX")
                g.driverX = v.value;
            else if (field == "DriverY")
                g.driverY = v.value;
            else if (field == "PickLX")
                g.pickLX = v.value;
            else if (field == "PickLY")
                g.pickLY = v.value;
            else if (field == "PickRX")
                g.pickRX = v.value;
            else if (field == "PickRY")
                g.pickRY = v.value;
            else if (field == "WaterX")
                g.waterX = v.value;
            else if (field == "WaterY")
                g.waterY = v.value;
            else if (field == "Level")
                s.bandLevel[b] = v.value;
            else if (field == "Decay")
                s.bandDecay[b] = v.value;
            else if (field == "Material")
                s.material[b] = materialFromChoice (v.value);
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
    spaceCrossovers (s.xover);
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
