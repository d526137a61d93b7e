/*
 * Checks that a failed mode-table build leaves the target untouched. The counting allocator
 * refuses allocations from failAt onward, and failAt rises until the build succeeds. After every
 * failed try, the table must match its earlier copy byte for byte.
 */
#include "../engine/engine_test_support.h"
#include "counting_allocator.h"
#include "mode_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace quelvane;
using quelvane::testing::build;
using quelvane::testing::onePlate;
namespace heap = quelvane::testing::counting_allocator;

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
        heap::failAfter (failAt);
        built = builder.build (r, *table);
        heap::failAfter (-1);
        if (! built)
            ASSERT_EQ (std::memcmp (table.get(), before.get(), sizeof (ModeTable)), 0) << "failed at " << failAt;
    }
    ASSERT_TRUE (built);
    // failAt is incremented after the successful try, so a value above 1 means the try at 0 was
    // refused.
    EXPECT_GT (failAt, 1) << "no allocation was ever refused";
    // Copying sequence over leaves every other byte to match a fresh build of the same request.
    table->sequence = reference->sequence;
    EXPECT_EQ (std::memcmp (table.get(), reference.get(), sizeof (ModeTable)), 0);
}
