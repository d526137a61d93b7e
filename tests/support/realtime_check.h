#pragma once

#include "realtime_trap.h"

#include <gtest/gtest.h>

namespace quelvane::testing
{

// Runs one audio-thread call under a trap: it must neither allocate nor take a lock.
template <typename Call>
::testing::AssertionResult realtimeSafe (Call&& call)
{
    RealtimeCounts counts;
    std::string where;
    {
        RealtimeTrap trap;
        call();
        counts = trap.counts();
        if (counts.allocations + counts.locks > 0)
            where = trap.report();
    }
    if (counts.allocations + counts.locks == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << counts.allocations << " allocations and " << counts.locks
                                         << " locks on the audio thread:\n"
                                         << where;
}

} // namespace quelvane::testing
