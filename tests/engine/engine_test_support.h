#pragma once

#include "plate_engine.h"

#include <chrono>
#include <thread>

namespace quelvane::testing
{

// Waits until the worker has built a table for the engine's newest request, so the next control
// tick takes it whatever the machine's load. Tests that compare twins or look for a swap call it
// instead of sleeping for a guessed time. False only when no table came in a generous minute.
inline bool waitForBuiltTable (const PlateEngine& engine)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (engine.builtTableSequence() < engine.requestedTableSequence())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

} // namespace quelvane::testing
