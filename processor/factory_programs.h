#pragma once

#include "parameter_catalogue.h"

namespace quelvane
{

struct ProgramEntry
{
    ParameterHandle parameter;
    float value; // plain units; a choice stores its index
};

struct FactoryProgram
{
    const char* name;
    const ProgramEntry* entries;
    int entryCount;
};

// The 23 built-in sounds, in host program order. Each is a list of settings on top of the defaults.
// No framework here: the engine's benchmarks play the same table.
const FactoryProgram* factoryPrograms() noexcept;
constexpr int factoryProgramCount = 23;

} // namespace quelvane
