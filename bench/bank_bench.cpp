// The resonator bank against the core's arithmetic limit: FMA peak, bank synthesis per kernel,
// coefficient refresh. Run: see bench/RESULTS.md.

#include "bench_support.h"
#include "denormal_guard.h"
#include "mode_synthesis.h"

#include <benchmark/benchmark.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUELVANE_BENCH_X86 1
#endif

#include <chrono>
#include <string>

using namespace quelvane;
using namespace quelvane::bench;

namespace
{
constexpr double benchRate = 48000.0;

#if QUELVANE_BENCH_X86
// Twelve independent chains: enough to cover a four-cycle latency on two FMA ports.
// acc = acc * a + b converges to b / (1 - a), so nothing overflows or turns denormal.
__attribute__ ((target ("avx512f"))) float fmaChainsAvx512 (long rounds)
{
    __m512 acc[12];
    for (int k = 0; k < 12; ++k)
        acc[k] = _mm512_set1_ps (static_cast<float> (k));
    const __m512 a = _mm512_set1_ps (0.999f), b = _mm512_set1_ps (0.001f);
    for (long r = 0; r < rounds; ++r)
        for (int k = 0; k < 12; ++k)
            acc[k] = _mm512_fmadd_ps (acc[k], a, b);
    __m512 sum = acc[0];
    for (int k = 1; k < 12; ++k)
        sum = _mm512_add_ps (sum, acc[k]);
    return _mm512_reduce_add_ps (sum);
}

__attribute__ ((target ("avx2,fma"))) float fmaChainsAvx2 (long rounds)
{
    __m256 acc[12];
    for (int k = 0; k < 12; ++k)
        acc[k] = _mm256_set1_ps (static_cast<float> (k));
    const __m256 a = _mm256_set1_ps (0.999f), b = _mm256_set1_ps (0.001f);
    for (long r = 0; r < rounds; ++r)
        for (int k = 0; k < 12; ++k)
            acc[k] = _mm256_fmadd_ps (acc[k], a, b);
    alignas (32) float lanes[8];
    __m256 sum = acc[0];
    for (int k = 1; k < 12; ++k)
        sum = _mm256_add_ps (sum, acc[k]);
    _mm256_store_ps (lanes, sum);
    return lanes[0] + lanes[7];
}

// No FMA: a multiply and an add stand for one multiply-add.
float fmaChainsSse2 (long rounds)
{
    __m128 acc[12];
    for (int k = 0; k < 12; ++k)
        acc[k] = _mm_set1_ps (static_cast<float> (k));
    const __m128 a = _mm_set1_ps (0.999f), b = _mm_set1_ps (0.001f);
    for (long r = 0; r < rounds; ++r)
        for (int k = 0; k < 12; ++k)
            acc[k] = _mm_add_ps (_mm_mul_ps (acc[k], a), b);
    __m128 sum = acc[0];
    for (int k = 1; k < 12; ++k)
        sum = _mm_add_ps (sum, acc[k]);
    return _mm_cvtss_f32 (sum);
}

struct PeakKernel
{
    const char* name;
    int lanes;
    float (*run) (long);
    bool supported;
};

const PeakKernel* peakKernels (int& count)
{
    __builtin_cpu_init();
    static const PeakKernel kernels[] = {
        { "AVX-512", 16, fmaChainsAvx512, __builtin_cpu_supports ("avx512f") != 0 },
        { "AVX2+FMA", 8, fmaChainsAvx2, __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") },
        { "SSE2", 4, fmaChainsSse2, true },
    };
    count = 3;
    return kernels;
}
#endif

// The widest FMA throughput of this core, single-precision multiply-adds per second; measured
// once, the best of a few short runs so that a neighbour's burst does not lower it.
double fmaPeak()
{
    static const double peak = [] {
#if QUELVANE_BENCH_X86
        int n = 0;
        const PeakKernel* kernels = peakKernels (n);
        for (int i = 0; i < n; ++i)
        {
            if (! kernels[i].supported)
                continue;
            double best = 0.0;
            constexpr long rounds = 2000000;
            for (int attempt = 0; attempt < 7; ++attempt)
            {
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize (kernels[i].run (rounds));
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                best = std::max (best, static_cast<double> (rounds) * 12.0 * kernels[i].lanes / took.count());
            }
            return best;
        }
#endif
        return 0.0;
    }();
    return peak;
}

void reportAgainstPeak (benchmark::State& state, double multiplyAdds)
{
    const double peak = fmaPeak();
    if (peak > 0.0)
        state.counters["fma_peak_fraction"] = benchmark::Counter (multiplyAdds / peak, benchmark::Counter::kIsRate);
}

std::unique_ptr<ModeBank> steadyBank (const ModeTable& table, const BandParams& params, const SynthesisTarget& kernel)
{
    auto bank = std::make_unique<ModeBank>();
    bank->reset (benchRate);
    bank->loadForPrepare (table);
    bank->setParams (params);
    bank->useSynthesis (kernel);
    return bank;
}
} // namespace

#if QUELVANE_BENCH_X86
// Peak multiply-add throughput of one core per instruction set (counter: multiply-adds per second).
static void BM_FmaPeak (benchmark::State& state)
{
    int n = 0;
    const PeakKernel& k = peakKernels (n)[state.range (0)];
    if (! k.supported)
    {
        state.SkipWithError ("not supported on this CPU");
        return;
    }
    constexpr long rounds = 100000;
    for (auto _ : state)
        benchmark::DoNotOptimize (k.run (rounds));
    state.SetLabel (k.name);
    state.counters["multiply_adds_per_s"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * rounds * 12 * k.lanes, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_FmaPeak)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
#endif

// Synthesis only (the control step is measured on its own below): mode-samples per second and the
// share of the FMA peak at five multiply-adds per mode per sample. "crossfade" runs the incoming
// and the outgoing bank on the same input, as the engine does for 0.15 s after a table swap.
static void BM_BankSynthesis (benchmark::State& state, SynthesisTarget kernel, int modes, bool crossfade)
{
    ScopedFlushDenormals noDenormals;
    const auto table = defaultTable (modes, benchRate);
    const BandParams params = bandParamsFrom (defaultProgram());
    auto outgoing = steadyBank (*table, params, kernel);
    auto incoming = steadyBank (*table, params, kernel);
    if (crossfade)
    {
        incoming->loadAndClear (*table);
        for (int t = 0; t < 16; ++t) // half its modes swept in
            incoming->controlStep();
    }

    const auto input = noise (64 * 750);
    float left[64], right[64];
    size_t offset = 0;
    const auto runOnce = [&] {
        std::fill (left, left + 64, 0.0f);
        std::fill (right, right + 64, 0.0f);
        outgoing->process (input.data() + offset, left, right, 64);
        if (crossfade)
            incoming->process (input.data() + offset, left, right, 64);
        offset = (offset + 64) % (input.size() - 64);
    };
    for (int i = 0; i < 200; ++i)
        runOnce(); // ring up
    for (auto _ : state)
    {
        runOnce();
        benchmark::DoNotOptimize (left);
        benchmark::ClobberMemory();
    }
    const double modeSamples = static_cast<double> (state.iterations()) * 64.0 * table->count * (crossfade ? 2 : 1);
    state.SetItemsProcessed (static_cast<int64_t> (modeSamples));
    reportAgainstPeak (state, 5.0 * modeSamples);
}

// Control step per refreshed mode: 256 modes per tick, plus the per-tick motion work (the orbit
// moves every mode's pickups). Counter ns_per_mode; compare with the synthesis of one tick.
static void BM_Refresh (benchmark::State& state)
{
    const bool motions = state.range (0) != 0;
    const auto table = defaultTable (maxModes, benchRate);
    BandParams params = bandParamsFrom (defaultProgram());
    if (motions)
        for (int b = 0; b < maxBands; ++b)
            params.water[b] = params.orbit[b] = params.whoop[b] = params.drift[b] = 0.5f;
    auto bank = steadyBank (*table, params, bestSynthesisTarget());
    if (motions)
        bank->setModulation (0.1f, 0.2f); // pitch bend on: every mode takes the pitch branch
    for (auto _ : state)
        bank->controlStep();
    state.SetItemsProcessed (state.iterations() * ModeBank::refreshPerTick);
    state.counters["ns_per_mode"] = benchmark::Counter (static_cast<double> (state.iterations()) * ModeBank::refreshPerTick * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_Refresh)->ArgName ("motions")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

namespace
{
const bool bankBenchmarksRegistered = [] {
    SynthesisTarget kernels[16];
    const int n = supportedSynthesisTargets (kernels, 16);
    for (int k = 0; k < n; ++k)
        for (const bool crossfade : { false, true })
            for (const int modes : { 1024, 2048, 4096, 8192 })
            {
                const std::string name = std::string ("BM_BankSynthesis/") + kernels[k].name + (crossfade ? "/crossfade/" : "/steady/")
                                         + std::to_string (modes);
                benchmark::RegisterBenchmark (name.c_str(), BM_BankSynthesis, kernels[k], modes, crossfade)->Unit (benchmark::kMicrosecond);
            }
    return true;
}();
} // namespace
