#pragma once

#include "mode_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace quelvane::testing
{

inline ModeTableRequest onePlate()
{
    ModeTableRequest r;
    r.plates = 1;
    return r;
}

// On the heap: a table is far too large for the stack.
inline std::unique_ptr<ModeTable> build (const ModeTableRequest& r)
{
    auto t = std::make_unique<ModeTable>();
    EXPECT_TRUE (buildModeTable (r, *t));
    return t;
}

} // namespace quelvane::testing
