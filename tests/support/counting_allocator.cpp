/*
 * Replaces every global operator new and delete form with one allocate routine built on malloc or
 * posix_memalign. Each allocation runs the observer first, then applies this thread's failure
 * countdown, then adds to the shared totals while counting is on. The control functions always
 * exist. Under a sanitizer, unless QUELVANE_ALLOCATOR_UNDER_SANITIZERS is defined, the operators
 * are not replaced, so the observer, countdown and totals are never touched and replaced() returns
 * false.
 */
#include "counting_allocator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUELVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUELVANE_SANITIZED 1
#endif
#endif

#if defined(QUELVANE_SANITIZED) && ! defined(QUELVANE_ALLOCATOR_UNDER_SANITIZERS)
#define QUELVANE_ALLOCATOR_REPLACED 0
#else
#define QUELVANE_ALLOCATOR_REPLACED 1
#endif

namespace
{
// Shared by all threads; it switches counting on and off everywhere at once.
std::atomic<bool> counting { false };
std::atomic<long long> allocationCount { 0 };
std::atomic<long long> allocatedBytes { 0 };
std::atomic<quelvane::testing::counting_allocator::Observer> observer { nullptr };
// Per thread; -1, like any negative value, means this thread's allocations never fail on purpose.
thread_local long allocationsLeft = -1;
} // namespace

namespace quelvane::testing::counting_allocator
{

void startCounting() noexcept
{
    // The totals are zeroed before counting is switched on, so a run starts from zero.
    allocationCount = 0;
    allocatedBytes = 0;
    counting = true;
}

Totals stopCounting() noexcept
{
    // The two totals are loaded separately after counting stops.
    counting = false;
    return { allocationCount.load(), allocatedBytes.load() };
}

void setObserver (Observer o) noexcept { observer = o; }

void failAfter (long n) noexcept { allocationsLeft = n; }

bool replaced() noexcept { return QUELVANE_ALLOCATOR_REPLACED != 0; }

} // namespace quelvane::testing::counting_allocator

#if QUELVANE_ALLOCATOR_REPLACED

namespace
{
void* allocate (std::size_t size, std::size_t alignment)
{
    // The observer runs before the failure check, so it also sees allocations that are then made
    // to fail.
    if (auto o = observer.load (std::memory_order_relaxed))
        o();
    // Example: failAfter(2) lets two allocations through, bringing allocationsLeft to 0, and every
    // later one throws. A forced failure is never counted.
    if (allocationsLeft == 0)
        throw std::bad_alloc();
    if (allocationsLeft > 0)
        --allocationsLeft;
    if (counting.load (std::memory_order_relaxed))
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        allocatedBytes.fetch_add (static_cast<long long> (size), std::memory_order_relaxed);
    }

    void* p = nullptr;
    if (alignment <= alignof (std::max_align_t))
        p = std::malloc (size == 0 ? 1 : size);
    else if (posix_memalign (&p, std::max (alignment, sizeof (void*)), size == 0 ? 1 : size) != 0)
        p = nullptr;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateNoThrow (std::size_t size, std::size_t alignment) noexcept
{
    // The nothrow forms turn both forced and real failures into a null result.
    try
    {
        return allocate (size, alignment);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Plain new asks for max_align_t alignment, which always takes the malloc branch.
constexpr std::size_t plain = alignof (std::max_align_t);
} // namespace

void* operator new (std::size_t size) { return allocate (size, plain); }
void* operator new[] (std::size_t size) { return allocate (size, plain); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size, plain); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size, plain); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size, static_cast<std::size_t> (a));
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size, static_cast<std::size_t> (a));
}

// Every form frees with std::free, because both allocation branches return memory that free
// releases.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#endif
