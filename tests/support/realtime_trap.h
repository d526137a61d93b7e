#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelvane::testing
{

struct EventCounts
{
    long allocations = 0;
    long locks = 0; // mutex, read-write lock, condition and semaphore waits, spin locks
};

struct RealtimeCounts : EventCounts
{
    // Of those, the ones made while code of a watched group was on the call stack.
    static constexpr int groups = 2;
    EventCounts watched[groups];
};

// Loaded machine code, a function or a whole module: return addresses in (begin, end] belong to it.
struct CodeRange
{
    std::uintptr_t begin = 0, end = 0;
    int group = 0;
};

// The functions of a loaded module (executable or shared object, named by its file) whose mangled
// names start with mangledPrefix, from the module's symbol table. Throws if the module is not loaded
// or carries no symbol table.
std::vector<CodeRange> loadedFunctionRanges (const std::string& moduleFile, const std::string& mangledPrefix);

// All executable code of a loaded module.
std::vector<CodeRange> loadedModuleCode (const std::string& moduleFile);

// While a trap is alive, the thread that armed it is the audio thread: every heap allocation
// (global operator new in all its forms) and every lock or wait it takes, in any module of the
// process, is counted. Events whose call stack passes through a watched range are counted again under
// the range's group: that tells a plug-in's own processing from the host and wrapper around it.
// Allocations reach it through the counting allocator, locks through calls interposed in
// realtime_trap.cpp; both must be linked into the test executable itself. One trap at a time.
class RealtimeTrap
{
public:
    explicit RealtimeTrap (const std::vector<CodeRange>& watched = {});
    ~RealtimeTrap();

    RealtimeTrap (const RealtimeTrap&) = delete;
    RealtimeTrap& operator= (const RealtimeTrap&) = delete;

    RealtimeCounts counts() const noexcept;

    enum class Events
    {
        all,
        allocations,
        watchedGroup0,
        watchedGroup1
    };

    // Where the first events of a kind came from (kind, then call stack as module!symbol), for
    // failure messages.
    std::string report (Events which = Events::all) const;

    // False in sanitizer builds, whose own interceptors must keep these calls.
    static bool available() noexcept;

    static constexpr int maxWatched = 8;
};

} // namespace quelvane::testing
