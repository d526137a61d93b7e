// Heap memory the engine takes in prepare. Counts every allocation of the process while armed, so
// it includes the worker thread's start-up. Run: see bench/RESULTS.md.

#include "bench_support.h"
#include "plate_engine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long long> allocatedBytes { 0 };
std::atomic<long long> allocations { 0 };

void* allocate (std::size_t size, std::size_t alignment)
{
    if (counting.load (std::memory_order_relaxed))
    {
        allocatedBytes += static_cast<long long> (size);
        ++allocations;
    }
    void* p = nullptr;
    if (alignment <= alignof (std::max_align_t))
        p = std::malloc (size == 0 ? 1 : size);
    else if (posix_memalign (&p, alignment, size == 0 ? alignment : size) != 0)
        p = nullptr;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new (std::size_t size) { return allocate (size, alignof (std::max_align_t)); }
void* operator new[] (std::size_t size) { return allocate (size, alignof (std::max_align_t)); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size, alignof (std::max_align_t));
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size, alignof (std::max_align_t));
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size, static_cast<std::size_t> (a));
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size, static_cast<std::size_t> (a));
    }
    catch (...)
    {
        return nullptr;
    }
}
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

// Bytes and allocations of the first prepare of a fresh engine (default program) at a rate, and
// sizeof (PlateEngine), the engine's inline share of the processor.
static void BM_PrepareHeap (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    long long bytes = 0, count = 0;
    for (auto _ : state)
    {
        auto engine = std::make_unique<quelvane::PlateEngine>();
        allocatedBytes = 0;
        allocations = 0;
        counting = true;
        engine->prepare (quelvane::bench::defaultProgram(), rate);
        counting = false;
        bytes = allocatedBytes;
        count = allocations;
        engine->stopWorker();
    }
    state.counters["heap_bytes"] = static_cast<double> (bytes);
    state.counters["allocations"] = static_cast<double> (count);
    state.counters["sizeof_PlateEngine"] = static_cast<double> (sizeof (quelvane::PlateEngine));
}
BENCHMARK (BM_PrepareHeap)->ArgName ("rate")->Arg (48000)->Arg (192000)->Iterations (1)->Unit (benchmark::kMillisecond);
