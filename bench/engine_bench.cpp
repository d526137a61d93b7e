// Engine benchmarks: the resonator bank, the whole engine and the mode-table builds.
// Run: build/bench/quelvane_engine_bench

#include "denormal_guard.h"
#include "engine_settings.h"
#include "mode_bank.h"
#include "mode_table.h"
#include "plate_engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace quelvane;

namespace
{
    constexpr double benchRate = 48000.0;

    EngineSettings defaultProgram()
    {
        EngineSettings s {};
        s.mix = 0.35f; // the parameter default; the record's own default is dry
        return s;
    }

    std::vector<float> noise (size_t length)
    {
        std::mt19937 random (1234);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> out (length);
        for (auto& x : out)
            x = dist (random);
        return out;
    }

    ModeTableRequest requestFor (int plates)
    {
        EngineSettings s = defaultProgram();
        s.plates = plates;
        ModeTableRequest request;
        request.setGeometry (modeGeometryFrom (s));
        request.sampleRate = benchRate;
        return request;
    }
} // namespace

// Mode-samples per second for one band of modes at steady state.
static void BM_BankProcess (benchmark::State& state)
{
    ScopedFlushDenormals noDenormals;
    auto table = std::make_unique<ModeTable>();
    buildModeTable (requestFor (1), *table);

    auto bank = std::make_unique<ModeBank>();
    bank->reset (benchRate);
    bank->setParams (bandParamsFrom (defaultProgram()));
    bank->loadForPrepare (*table);
    for (int i = 0; i < 64; ++i)
        bank->controlStep(); // every mode refreshed and alive

    const auto input = noise (64 * 750);
    float left[64], right[64];
    size_t offset = 0;
    for (auto _ : state)
    {
        bank->controlStep();
        std::fill (left, left + 64, 0.0f);
        std::fill (right, right + 64, 0.0f);
        bank->process (input.data() + offset, left, right, 64);
        benchmark::DoNotOptimize (left);
        offset = (offset + 64) % (input.size() - 64);
    }
    state.SetItemsProcessed (state.iterations() * 64 * bank->modeCount());
    state.counters["modes"] = bank->modeCount();
}
BENCHMARK (BM_BankProcess)->Unit (benchmark::kMicrosecond);

// CPU seconds per second of audio for the default program, 48 kHz, 256-sample host blocks.
static void BM_EngineDefaultProgram (benchmark::State& state)
{
    ScopedFlushDenormals noDenormals;
    auto engine = std::make_unique<PlateEngine>();
    engine->prepare (defaultProgram(), benchRate);

    constexpr int block = 256;
    const auto input = noise (static_cast<size_t> (benchRate));
    std::vector<float> outL (block), outR (block);
    size_t offset = 0;
    for (auto _ : state)
    {
        engine->applySettings (defaultProgram());
        engine->process (input.data() + offset, input.data() + offset, outL.data(), outR.data(), block, nullptr, nullptr);
        benchmark::DoNotOptimize (outL.data());
        offset = (offset + block) % (input.size() - block);
    }
    state.counters["cpu_s_per_audio_s"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * block / benchRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_EngineDefaultProgram)->Unit (benchmark::kMicrosecond);

// Time to build a table, as the worker does: one full-range plate or four band plates.
static void BM_TableBuild (benchmark::State& state)
{
    const auto request = requestFor (static_cast<int> (state.range (0)));
    auto table = std::make_unique<ModeTable>();
    ModeTableBuilder builder;
    for (auto _ : state)
    {
        builder.build (request, *table);
        benchmark::DoNotOptimize (table->count);
    }
    state.counters["modes"] = table->count;
}
BENCHMARK (BM_TableBuild)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
