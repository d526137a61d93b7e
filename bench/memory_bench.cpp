// Heap memory the engine takes in prepare. Counts every allocation of the process while armed, so
// it includes the worker thread's start-up. Run: see bench/RESULTS.md.

#include "bench_support.h"
#include "counting_allocator.h"
#include "plate_engine.h"

#include <benchmark/benchmark.h>

#include <memory>

// Bytes and allocations of the first prepare of a fresh engine (default program) at a rate, and
// sizeof (PlateEngine), the engine's inline share of the processor.
static void BM_PrepareHeap (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    long long bytes = 0, count = 0;
    for (auto _ : state)
    {
        namespace heap = quelvane::testing::counting_allocator;
        auto engine = std::make_unique<quelvane::PlateEngine>();
        heap::startCounting();
        engine->prepare (quelvane::bench::defaultProgram(), rate);
        const auto totals = heap::stopCounting();
        bytes = totals.bytes;
        count = totals.allocations;
        engine->stopWorker();
    }
    state.counters["heap_bytes"] = static_cast<double> (bytes);
    state.counters["allocations"] = static_cast<double> (count);
    state.counters["sizeof_PlateEngine"] = static_cast<double> (sizeof (quelvane::PlateEngine));
}
BENCHMARK (BM_PrepareHeap)->ArgName ("rate")->Arg (48000)->Arg (192000)->Iterations (1)->Unit (benchmark::kMillisecond);
