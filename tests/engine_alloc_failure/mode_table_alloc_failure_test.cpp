#include "../engine/engine_test_support.h"
#include "mode_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// Its own executable: the allocator replaced here would clash with the real-time trap's.
using namespace quelvane;
using quelvane::testing::build;
using quelvane::testing::onePlate;

// Allocation failure injection for this thread only: after `allocationsLeft` more allocations,
// operator new throws. Negative means never.
namespace
{
thread_local long allocationsLeft = -1;
}

void* operator new (std::size_t size)
{
    if (allocationsLeft == 0)
        throw std::bad_alloc();
    if (allocationsLeft > 0)
        --allocationsLeft;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

// The nothrow forms must pair with the replaced ones (the standard library's temporary buffers use them).
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return ::operator new (size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }

TEST (ModeTable, OutOfMemoryKeepsThePreviousTable)
{
    ModeTableRequest r;
    r.geometry[0].shape = 1.3f;
    const auto reference = build (r);
    auto table = build (onePlate());
    const auto before = std::make_unique<ModeTable> (*table);

    // Fail each allocation in turn until the build gets all it needs.
    bool built = false;
    long failAt = 0;
    for (; failAt < 200 && ! built; ++failAt)
    {
        ModeTableBuilder builder;
        allocationsLeft = failAt;
        built = builder.build (r, *table);
        allocationsLeft = -1;
        if (! built)
            ASSERT_EQ (std::memcmp (table.get(), before.get(), sizeof (ModeTable)), 0) << "failed at " << failAt;
    }
    ASSERT_TRUE (built);
    EXPECT_GT (failAt, 1) << "no allocation was ever refused";
    table->sequence = reference->sequence;
    EXPECT_EQ (std::memcmp (table.get(), reference.get(), sizeof (ModeTable)), 0);
}
