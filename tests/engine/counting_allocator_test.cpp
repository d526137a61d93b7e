// The allocator the real-time trap, the memory benchmark and the allocation failure test share.
#include "counting_allocator.h"
#include "realtime_trap.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>

namespace heap = quelvane::testing::counting_allocator;

TEST (CountingAllocator, CountsEveryThreadAndFailsOnlyTheAskingOne)
{
    if (! heap::replaced())
        GTEST_SKIP() << "the sanitizer's allocator is kept";

    // Kept where the compiler cannot drop them.
    static std::unique_ptr<double[]> here;
    static std::unique_ptr<char[]> there;
    heap::startCounting();
    here = std::make_unique<double[]> (10);
    std::thread ([] { there = std::make_unique<char[]> (100); }).join();
    const auto totals = heap::stopCounting();
    // The thread's own start-up allocates too.
    EXPECT_GE (totals.allocations, 3);
    EXPECT_GE (totals.bytes, 180);
    here = std::make_unique<double[]> (20);
    EXPECT_EQ (heap::stopCounting().allocations, totals.allocations);

    // The failing thread makes no other allocation: gtest's own would fail too.
    bool failedThere = false;
    std::thread ([&] {
        heap::failAfter (1);
        there = std::make_unique<char[]> (1);
        try
        {
            there = std::make_unique<char[]> (2);
        }
        catch (const std::bad_alloc&)
        {
            failedThere = there[0] == 0 && new (std::nothrow) char == nullptr;
        }
    }).join();
    EXPECT_TRUE (failedThere);
    EXPECT_NE (std::make_unique<int> (1), nullptr);
}

TEST (CountingAllocator, TheTrapCountsOnlyItsOwnThread)
{
    if (! quelvane::testing::RealtimeTrap::available())
        GTEST_SKIP() << "no trap under a sanitizer";

    quelvane::testing::RealtimeTrap trap;
    auto here = std::make_unique<int> (1);
    const auto before = trap.counts().allocations;
    EXPECT_EQ (before, 1);
    // Starting a thread allocates on this one; what the thread allocates is not counted.
    std::thread ([] {
        for (int i = 0; i < 10; ++i)
            auto there = std::make_unique<int> (i);
    }).join();
    EXPECT_LT (trap.counts().allocations - before, 10);
}
