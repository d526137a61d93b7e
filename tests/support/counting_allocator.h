#pragma once

#include <cstddef>

// The process's global operator new and delete in every form, replaced by counting_allocator.cpp
// when it is part of the executable (one replacement per executable): the real-time trap, the memory
// benchmark and the allocation failure test share it. Under a sanitizer the sanitizer's allocator and
// its checks stay, unless the target defines QUELVANE_ALLOCATOR_UNDER_SANITIZERS.
namespace quelvane::testing::counting_allocator
{

struct Totals
{
    long long allocations = 0;
    long long bytes = 0; // as requested
};

// Every thread's allocations from one call to the other.
void startCounting() noexcept;
Totals stopCounting() noexcept;

// Called first by every allocation of every thread, or by none when null.
using Observer = void (*)() noexcept;
void setObserver (Observer observer) noexcept;

// This thread's next n allocations succeed and every one after them fails (std::bad_alloc, or null
// from the nothrow forms) until the next call; a negative n fails none.
void failAfter (long n) noexcept;

// False where the allocator was not replaced.
bool replaced() noexcept;

} // namespace quelvane::testing::counting_allocator
