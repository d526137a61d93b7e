// The whole engine: CPU per audio second for factory programs, idle cost, the worst block across a
// table swap, and the mode-table builds. Run: see bench/RESULTS.md.

#include "bench_support.h"
#include "cpu_features.h"
#include "denormal_guard.h"
#include "mode_synthesis.h"
#include "plate_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

using namespace quelvane;
using namespace quelvane::bench;

namespace
{
// An engine built while the widest kernels are disabled uses the next one down.
std::unique_ptr<PlateEngine> engineWithWidest (bool avx2Only)
{
    if (avx2Only)
        disableSynthesisTargets (synthesisAvx512);
    auto engine = std::make_unique<PlateEngine>();
    disableSynthesisTargets (0);
    return engine;
}

void setCpuPerAudioSecond (benchmark::State& state, double audioSeconds)
{
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const double rates[] = { 44100.0, 48000.0, 96000.0 };

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}
} // namespace

// CPU seconds per second of audio: program, sample rate, host block; noise at -6 dBFS all along.
// Args: program index, rate index, block, AVX2 forced.
static void BM_Engine (benchmark::State& state)
{
    ScopedFlushDenormals noDenormals;
    const BenchProgram& program = benchPrograms()[static_cast<size_t> (state.range (0))];
    const double rate = rates[state.range (1)];
    const int block = static_cast<int> (state.range (2));
    const EngineSettings settings = settingsFor (program);
    auto engine = engineWithWidest (state.range (3) != 0);
    engine->prepare (settings, rate);

    const auto input = noise (static_cast<size_t> (rate) * 2);
    std::vector<float> outL (static_cast<size_t> (block)), outR (static_cast<size_t> (block));
    size_t offset = 0;
    const auto runBlock = [&] {
        engine->applySettings (settings);
        engine->process (input.data() + offset, input.data() + offset, outL.data(), outR.data(), block, nullptr, nullptr);
        offset = (offset + static_cast<size_t> (block)) % (input.size() - static_cast<size_t> (block));
    };
    for (int i = 0; i < static_cast<int> (rate) / block; ++i)
        runBlock(); // one second: motions under way, every mode swept many times
    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (outL.data());
    }
    // The kernel that ran, so the forced row shows the switch took.
    const std::string kernel = engine->bank (engine->activeBankIndex()).synthesisTarget().name;
    state.SetLabel (std::string (program.name) + " (" + kernel + (state.range (3) != 0 ? ", forced)" : ")"));
    setCpuPerAudioSecond (state, static_cast<double> (state.iterations()) * block / rate);
}
BENCHMARK (BM_Engine)
    ->ArgNames ({ "program", "rate", "block", "avx2" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2 }, { 32, 256, 1024 }, { 0 } })
    ->Args ({ 0, 1, 256, 1 })
    ->Unit (benchmark::kMicrosecond);

// Every factory program at 48 kHz with 256-sample blocks, as BM_Engine plays them; a program's cost
// follows how full its mode table is. Args: program index in host order.
static void BM_EngineProgram (benchmark::State& state)
{
    ScopedFlushDenormals noDenormals;
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const BenchProgram program = factoryBenchProgram (static_cast<int> (state.range (0)));
    const EngineSettings settings = settingsFor (program);
    auto engine = std::make_unique<PlateEngine>();
    engine->prepare (settings, rate);

    const auto input = noise (static_cast<size_t> (rate) * 2);
    std::vector<float> outL (block), outR (block);
    size_t offset = 0;
    const auto runBlock = [&] {
        engine->applySettings (settings);
        engine->process (input.data() + offset, input.data() + offset, outL.data(), outR.data(), block, nullptr, nullptr);
        offset = (offset + block) % (input.size() - block);
    };
    for (int i = 0; i < static_cast<int> (rate) / block; ++i)
        runBlock();
    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (outL.data());
    }
    state.SetLabel (program.name);
    state.counters["modes"] = engine->bank (engine->activeBankIndex()).modeCount();
    setCpuPerAudioSecond (state, static_cast<double> (state.iterations()) * block / rate);
}
BENCHMARK (BM_EngineProgram)->ArgName ("program")->DenseRange (0, factoryProgramCount - 1)->Unit (benchmark::kMicrosecond);

// Idle: the default program after the input stopped and both banks fell silent.
static void BM_EngineIdle (benchmark::State& state)
{
    ScopedFlushDenormals noDenormals;
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const EngineSettings settings = defaultProgram();
    auto engine = std::make_unique<PlateEngine>();
    engine->prepare (settings, rate);
    const auto input = noise (block * 200);
    std::vector<float> silence (block, 0.0f), outL (block), outR (block);
    for (size_t offset = 0; offset + block <= input.size(); offset += block)
        engine->process (input.data() + offset, input.data() + offset, outL.data(), outR.data(), block, nullptr, nullptr);
    int blocks = 0;
    while (! (engine->bank (0).isSilent() && engine->bank (1).isSilent()) && blocks < 600 * static_cast<int> (rate) / block)
    {
        engine->applySettings (settings);
        engine->process (silence.data(), silence.data(), outL.data(), outR.data(), block, nullptr, nullptr);
        ++blocks;
    }
    if (! engine->bank (0).isSilent())
    {
        state.SkipWithError ("the tail did not die within 600 s");
        return;
    }
    state.counters["tail_s"] = blocks * block / rate;
    for (auto _ : state)
    {
        engine->applySettings (settings);
        engine->process (silence.data(), silence.data(), outL.data(), outR.data(), block, nullptr, nullptr);
        benchmark::DoNotOptimize (outL.data());
    }
    setCpuPerAudioSecond (state, static_cast<double> (state.iterations()) * block / rate);
}
BENCHMARK (BM_EngineIdle)->Unit (benchmark::kMicrosecond);

// The slowest 64-sample block (one control tick) from a geometry change through the end of the
// crossfade, as a fraction of its real-time budget; the worker builds the table meanwhile. Blocks
// are timed in this thread's CPU time: a host runs its audio thread at real-time priority, which
// this shared machine cannot give, and wall time would count the other processes' turns.
static void BM_WorstBlockAcrossSwap (benchmark::State& state)
{
    ScopedFlushDenormals noDenormals;
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    const EngineSettings before = defaultProgram();
    EngineSettings after = before;
    auto engine = std::make_unique<PlateEngine>();
    const auto input = noise (static_cast<size_t> (rate));
    float outL[block], outR[block];

    double worst = 0.0, swapBlock = 0.0, steadyWorst = 0.0;
    std::vector<double> worstPerSwap; // a preempted block shows in one swap, a slow path in all
    int swaps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        engine->prepare (before, rate);
        size_t offset = 0;
        const auto timedBlock = [&] (const EngineSettings& s) {
            engine->applySettings (s);
            const double start = threadCpuSeconds();
            engine->process (input.data() + offset, input.data() + offset, outL, outR, block, nullptr, nullptr);
            const double took = threadCpuSeconds() - start;
            offset = (offset + block) % (input.size() - block);
            return took;
        };
        for (int i = 0; i < 750; ++i) // one second; the first blocks after prepare touch cold memory
        {
            const double took = timedBlock (before);
            if (i >= 16)
                steadyWorst = std::max (steadyWorst, took);
        }
        const double worstBefore = worst;
        worst = 0.0;
        after.geometry[0].sizeScale = sizeScaleFromSize (swaps % 2 == 0 ? 0.6f : 0.4f);
        const auto sequence = engine->appliedTableSequence();
        int blocks = 0;
        while (engine->appliedTableSequence() == sequence && blocks < 48000)
        {
            const double took = timedBlock (after);
            worst = std::max (worst, took);
            ++blocks;
            if (engine->appliedTableSequence() != sequence)
                swapBlock = std::max (swapBlock, took); // the tick that loaded the new table
            else
                std::this_thread::yield(); // as a host between blocks: the worker gets the core
        }
        while (engine->crossfading())
            worst = std::max (worst, timedBlock (after));
        for (int i = 0; i < 8; ++i)
            worst = std::max (worst, timedBlock (after));
        worstPerSwap.push_back (worst);
        worst = std::max (worst, worstBefore);
        ++swaps;
        state.ResumeTiming();
    }
    const double budget = block / rate;
    std::sort (worstPerSwap.begin(), worstPerSwap.end());
    state.counters["worst_block_budget_fraction"] = worst / budget;
    state.counters["median_swap_worst_budget_fraction"] = worstPerSwap.empty() ? 0.0 : worstPerSwap[worstPerSwap.size() / 2] / budget;
    state.counters["swap_block_budget_fraction"] = swapBlock / budget;
    state.counters["steady_worst_block_budget_fraction"] = steadyWorst / budget;
    state.counters["swaps"] = swaps;
}
BENCHMARK (BM_WorstBlockAcrossSwap)->Iterations (20)->Unit (benchmark::kMillisecond);

// Time to build a table, as the worker does. Args: 0 default one plate, 1 default four plates,
// 2 the random-sampling case (size 1, stiffness 0) with one plate, 3 the same with four plates.
static void BM_TableBuild (benchmark::State& state)
{
    EngineSettings s = defaultProgram();
    const int which = static_cast<int> (state.range (0));
    s.plates = which == 0 || which == 2 ? 1 : 4;
    if (which >= 2)
        for (auto& g : s.geometry)
        {
            g.sizeScale = sizeScaleFromSize (1.0f);
            g.stiffness = 0.0f;
        }
    const auto request = requestFor (s, 48000.0);
    auto table = std::make_unique<ModeTable>();
    ModeTableBuilder builder;
    for (auto _ : state)
    {
        builder.build (request, *table);
        benchmark::DoNotOptimize (table->count);
    }
    state.counters["modes"] = table->count;
}
BENCHMARK (BM_TableBuild)->ArgName ("case")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
