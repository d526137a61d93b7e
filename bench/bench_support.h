/*
 * Turns the factory programs into engine settings and mode tables for the benchmark files, and
 * supplies a fixed noise signal. benchPrograms looks up four programs by name once and keeps them
 * in a fixed order. settingsFor maps each entry of a program onto an EngineSettings field, and
 * defaultProgram applies it to the first of the four. requestFor and defaultTable build a
 * one-plate mode table from those settings, then cut its count.
 */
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
    // Points at the factory program's own entries without copying them; count says how many are
    // valid.
    const ProgramEntry* values;
    int count;
};

inline const std::vector<BenchProgram>& benchPrograms()
{
    // Built once, on the first call. A missing name throws there instead of letting a benchmark
    // play some other program. The order of the list fixes the indices that program arguments
    // select, and index 0 is what defaultProgram uses.
    static const std::vector<BenchProgram> programs = [] {
        std::vector<BenchProgram> chosen;
        for (const char* name : { "Default Plate", "Four Plates", "Haunted Foundry", "Water Bowl" })
        {
            const FactoryProgram* found = nullptr;
            // The search does not stop at a match, so if two programs share a name the last one
            // wins.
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
    // The index is not checked. Callers pass 0 to factoryProgramCount - 1.
    const FactoryProgram& p = factoryPrograms()[index];
    return { p.name, p.entries, p.entryCount };
}

// The parameter defaults in engine units (the record's own mix default is dry), then the program.
inline EngineSettings settingsFor (const BenchProgram& program)
{
    EngineSettings s {};
    s.mix = param::mix.row().defaultValue;
    for (int i = 0; i < program.count; ++i)
    {
        const ProgramEntry& v = program.values[i];
        const ParameterRow& row = v.parameter.row();
        // Rows with a band index write into that band's slot. Other rows are global parameters,
        // matched one by one; air is inverted, so air 0 gives an air factor of 1.0, 0.5 gives
        // 0.55, and 1 gives 0.1. A parameter with no match throws.
        if (row.bandIndex >= 0)
        {
            const int b = row.bandIndex;
            BandGeometry& g = s.geometry[b];
            switch (row.field)
            {
                case BandField::size:
                    g.sizeScale = sizeScaleFromSize (v.value);
                    break;
                case BandField::stiffness:
                    g.stiffness = v.value;
                    break;
                case BandField::shape:
                    g.shape = v.value;
                    break;
                case BandField::driverX:
                    g.driverX = v.value;
                    break;
                case BandField::driverY:
                    g.driverY = v.value;
                    break;
                case BandField::pickLX:
                    g.pickLX = v.value;
                    break;
                case BandField::pickLY:
                    g.pickLY = v.value;
                    break;
                case BandField::pickRX:
                    g.pickRX = v.value;
                    break;
                case BandField::pickRY:
                    g.pickRY = v.value;
                    break;
                case BandField::waterX:
                    g.waterX = v.value;
                    break;
                case BandField::waterY:
                    g.waterY = v.value;
                    break;
                case BandField::level:
                    s.bandLevel[b] = v.value;
                    break;
                case BandField::decay:
                    s.bandDecay[b] = v.value;
                    break;
                case BandField::material:
                    s.material[b] = materialFromChoice (v.value);
                    break;
                case BandField::water:
                    s.water[b] = v.value;
                    break;
                case BandField::drift:
                    s.drift[b] = v.value;
                    break;
                case BandField::whoop:
                    s.whoop[b] = v.value;
                    break;
                case BandField::orbit:
                    s.orbit[b] = v.value;
                    break;
                case BandField::mute:
                // Mute and solo have no engine field. A program that sets them fails loudly
                // instead of being played without them.
                case BandField::solo:
                    throw std::runtime_error (std::string ("no engine setting for ") + row.id);
            }
        }
        else if (v.parameter == param::mix)
            s.mix = v.value;
        else if (v.parameter == param::decay)
            s.decay = v.value;
        else if (v.parameter == param::air)
            s.airFactor = 1.0f - 0.9f * v.value;
        else if (v.parameter == param::tilt)
            s.tilt = v.value;
        else if (v.parameter == param::predelay)
            s.predelayMs = v.value;
        else if (v.parameter == param::sloshRate)
            s.sloshRate = v.value;
        else if (v.parameter == param::orbitRate)
            s.orbitRate = v.value;
        else if (v.parameter == param::inGain)
            s.inGain = v.value;
        else if (v.parameter == param::plates)
            s.plates = platesFromChoice (v.value);
        else if (v.parameter == param::xover[0])
            s.xover[0] = v.value;
        else if (v.parameter == param::xover[1])
            s.xover[1] = v.value;
        else if (v.parameter == param::xover[2])
            s.xover[2] = v.value;
        else
            throw std::runtime_error (std::string ("no engine setting for ") + row.id);
    }
    // Runs after every entry is applied, so it sees all three crossover values whatever order the
    // program lists them in.
    spaceCrossovers (s.xover);
    return s;
}

inline EngineSettings defaultProgram() { return settingsFor (benchPrograms()[0]); }

inline std::vector<float> noise (size_t length, float amplitude = 0.5f)
{
    // The fixed seed makes every call with the same length return the same samples. They are
    // uniform in [-amplitude, amplitude), so the default gives a peak of 0.5.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> out (length);
    for (auto& x : out)
        x = dist (random);
    return out;
}

inline ModeTableRequest requestFor (const EngineSettings& s, double rate)
{
    // Only the geometry and the sample rate are set; every other request field keeps its default.
    ModeTableRequest request;
    request.setGeometry (modeGeometryFrom (s));
    request.sampleRate = rate;
    return request;
}

// The default one-plate table (8192 modes), cut to the lowest `modes` modes.
inline std::unique_ptr<ModeTable> defaultTable (int modes, double rate)
{
    EngineSettings s = defaultProgram();
    // Forces a single plate whatever the default program asks for.
    s.plates = 1;
    auto table = std::make_unique<ModeTable>();
    buildModeTable (requestFor (s, rate), *table);
    // Only the count is lowered. A request for 1024 from an 8192-mode build keeps 1024, while a
    // request for 16384 leaves all 8192.
    if (modes < table->count)
        table->count = modes;
    return table;
}

} // namespace quelvane::bench
