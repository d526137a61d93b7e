#pragma once

#include <string>

namespace quelvane::testing
{

struct RealtimeCounts
{
    long allocations = 0;
    long locks = 0; // mutex, read-write lock, condition and semaphore waits, spin locks
};

// While a trap is alive, the thread that armed it is the audio thread: every heap allocation
// (global operator new in all its forms) and every lock or wait it takes, in any module of the
// process, is counted. The replaced allocators and interposed calls live in realtime_trap.cpp,
// which must be linked into the test executable itself; one trap at a time.
class RealtimeTrap
{
public:
    RealtimeTrap();
    ~RealtimeTrap();

    RealtimeTrap (const RealtimeTrap&) = delete;
    RealtimeTrap& operator= (const RealtimeTrap&) = delete;

    RealtimeCounts counts() const noexcept;

    // Where the first events came from (kind, then call stack as module!symbol), for failure messages.
    std::string report() const;

    // False in sanitizer builds, whose own interceptors must keep these calls.
    static bool available() noexcept;
};

} // namespace quelvane::testing
