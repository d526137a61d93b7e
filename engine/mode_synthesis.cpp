// The resonator bank's synthesis kernel, compiled once per instruction set and chosen at run time.
//
// A group of modes runs a whole sub-block with its filter states in registers; each sample's
// partial sums go to a small per-lane buffer that is reduced once at the end. Streaming every
// mode's state through memory once per sample instead costs many times more.

// SSSE3 and SSE4 add nothing to this kernel over the four-lane baseline below.
#ifndef HWY_DISABLED_TARGETS
 #define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "mode_synthesis.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "mode_synthesis.h"

#include <algorithm>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace quelvane
{
namespace HWY_NAMESPACE
{
namespace
{
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // Highway's fallback is one lane wide; four lanes of plain vector code fill SSE2 instead.
    struct Ops
    {
        static constexpr int lanes = 4;
 #if defined(__GNUC__) || defined(__clang__)
        typedef float V __attribute__ ((vector_size (16)));
        static V set (float x) noexcept { return V { x, x, x, x }; }
        static V mul (V a, V b) noexcept { return a * b; }
        static V mulAdd (V a, V b, V c) noexcept { return a * b + c; }
 #else
        struct V
        {
            float v[4];
        };
        static V set (float x) noexcept { return { { x, x, x, x } }; }
        static V mul (V a, V b) noexcept
        {
            V r;
            for (int l = 0; l < 4; ++l)
                r.v[l] = a.v[l] * b.v[l];
            return r;
        }
        static V mulAdd (V a, V b, V c) noexcept
        {
            V r;
            for (int l = 0; l < 4; ++l)
                r.v[l] = a.v[l] * b.v[l] + c.v[l];
            return r;
        }
 #endif
        static V load (const float* p) noexcept
        {
            V v;
            std::memcpy (&v, p, sizeof (v));
            return v;
        }
        static void store (V v, float* p) noexcept { std::memcpy (p, &v, sizeof (v)); }
    };
    constexpr int unroll = 4;
#else
    namespace hn = hwy::HWY_NAMESPACE;
    struct Ops
    {
        using D = hn::ScalableTag<float>;
        using V = hn::Vec<D>;
        static constexpr int lanes = static_cast<int> (HWY_LANES (float));
        static V set (float x) noexcept { return hn::Set (D(), x); }
        static V mul (V a, V b) noexcept { return hn::Mul (a, b); }
        static V mulAdd (V a, V b, V c) noexcept { return hn::MulAdd (a, b, c); }
        static V load (const float* p) noexcept { return hn::Load (D(), p); }
        static void store (V v, float* p) noexcept { hn::Store (v, D(), p); }
    };
    // Independent recurrences in flight to cover the multiply-add latency.
    constexpr int unroll = HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL ? 4 : 3;
#endif
    using V = Ops::V;
    constexpr int lanes = Ops::lanes;

    // U vectors of modes, starting at mode `first`, through n samples.
    template <int U>
    HWY_INLINE void runGroup (const ModeArrays& m, int first, const float* input, int n, float* bufL, float* bufR) noexcept
    {
        V a1[U], a2[U], g[U], pl[U], pr[U], s1[U], s2[U];
        for (int u = 0; u < U; ++u)
        {
            const int i = first + u * lanes;
            a1[u] = Ops::load (m.a1 + i);
            a2[u] = Ops::load (m.a2 + i);
            g[u] = Ops::load (m.inputGain + i);
            pl[u] = Ops::load (m.pickL + i);
            pr[u] = Ops::load (m.pickR + i);
            s1[u] = Ops::load (m.y1 + i);
            s2[u] = Ops::load (m.y2 + i);
        }
        for (int j = 0; j < n; ++j)
        {
            const V x = Ops::set (input[j]);
            V accL = Ops::load (bufL + j * lanes);
            V accR = Ops::load (bufR + j * lanes);
            for (int u = 0; u < U; ++u)
            {
                // a1 y1 + (a2 y2 + g x): only the last multiply-add waits for the previous sample.
                const V y = Ops::mulAdd (a1[u], s1[u], Ops::mulAdd (a2[u], s2[u], Ops::mul (g[u], x)));
                s2[u] = s1[u];
                s1[u] = y;
                accL = Ops::mulAdd (pl[u], y, accL);
                accR = Ops::mulAdd (pr[u], y, accR);
            }
            Ops::store (accL, bufL + j * lanes);
            Ops::store (accR, bufR + j * lanes);
        }
        for (int u = 0; u < U; ++u)
        {
            const int i = first + u * lanes;
            Ops::store (s1[u], m.y1 + i);
            Ops::store (s2[u], m.y2 + i);
        }
    }

    void reduceLanes (float* buf, int n, float* sums) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            float* p = buf + j * lanes;
            for (int w = lanes / 2; w >= 1; w /= 2)
                for (int k = 0; k < w; ++k)
                    p[k] += p[k + w];
            sums[j] = p[0];
        }
    }
} // namespace

void Synthesise (const ModeArrays& m, int count, const float* input, int n, float* sumLeft, float* sumRight)
{
    n = std::clamp (n, 0, maxSynthesisBlock);
    HWY_ALIGN_MAX float bufL[maxSynthesisBlock * lanes];
    HWY_ALIGN_MAX float bufR[maxSynthesisBlock * lanes];
    std::fill (bufL, bufL + n * lanes, 0.0f);
    std::fill (bufR, bufR + n * lanes, 0.0f);

    const int vectors = (std::max (count, 0) + lanes - 1) / lanes;
    int v = 0;
    for (; v + unroll <= vectors; v += unroll)
        runGroup<unroll> (m, v * lanes, input, n, bufL, bufR);
    for (; v < vectors; ++v)
        runGroup<1> (m, v * lanes, input, n, bufL, bufR);

    reduceLanes (bufL, n, sumLeft);
    reduceLanes (bufR, n, sumRight);
}

} // namespace HWY_NAMESPACE
} // namespace quelvane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quelvane
{
namespace
{
    struct Entry
    {
        std::int64_t target;
        SynthesisTarget kernel;
    };

    // Widest first.
    const Entry entries[] = {
 #if HWY_TARGETS & HWY_AVX3_DL
        { HWY_AVX3_DL, { "AVX-512 DL", &N_AVX3_DL::Synthesise } },
 #endif
 #if HWY_TARGETS & HWY_AVX3
        { HWY_AVX3, { "AVX-512", &N_AVX3::Synthesise } },
 #endif
 #if HWY_TARGETS & HWY_AVX2
        { HWY_AVX2, { "AVX2+FMA", &N_AVX2::Synthesise } },
 #endif
 #if HWY_TARGETS & HWY_SSE4
        { HWY_SSE4, { "SSE4", &N_SSE4::Synthesise } },
 #endif
 #if HWY_TARGETS & HWY_SSSE3
        { HWY_SSSE3, { "SSSE3", &N_SSSE3::Synthesise } },
 #endif
 #if HWY_TARGETS & HWY_EMU128
        { 0, { "SSE2", &N_EMU128::Synthesise } },
 #elif HWY_TARGETS & HWY_SCALAR
        { 0, { "SSE2", &N_SCALAR::Synthesise } },
 #else
        { 0, { "baseline", &HWY_STATIC_DISPATCH (Synthesise) } },
 #endif
    };
} // namespace

int supportedSynthesisTargets (SynthesisTarget* out, int capacity) noexcept
{
    const std::int64_t supported = hwy::SupportedTargets();
    int written = 0;
    for (const Entry& e : entries)
        if ((e.target == 0 || (supported & e.target) != 0) && written < capacity)
            out[written++] = e.kernel;
    return written;
}

SynthesisTarget bestSynthesisTarget() noexcept
{
    SynthesisTarget best { nullptr, nullptr };
    supportedSynthesisTargets (&best, 1);
    return best;
}

} // namespace quelvane
#endif // HWY_ONCE
