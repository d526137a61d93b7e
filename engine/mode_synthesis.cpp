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
// foreach_target.h includes this file again once per enabled target; each time, HWY_NAMESPACE
// names that target, so the code up to HWY_AFTER_NAMESPACE is compiled once per instruction set,
// while the HWY_ONCE section is compiled a single time.
#define HWY_TARGET_INCLUDE "mode_synthesis.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "cpu_features.h"
#include "mode_synthesis.h"
#include "mode_table.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
            // With the GCC/Clang vector extension below, these four lanes are one 16-byte vector
            // that the compiler can map to SSE2; otherwise a plain array with element loops stands
            // in.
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
            // memcpy puts no alignment requirement on p and reads the floats without breaking type
            // aliasing rules.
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
            // The lane count is fixed for each compiled target, so the per-lane buffers and the
            // reduction below can be sized at compile time.
            static constexpr int lanes = static_cast<int> (HWY_LANES (float));
            static V set (float x) noexcept { return hn::Set (D(), x); }
            static V mul (V a, V b) noexcept { return hn::Mul (a, b); }
            static V mulAdd (V a, V b, V c) noexcept { return hn::MulAdd (a, b, c); }
            static V load (const float* p) noexcept { return hn::Load (D(), p); }
            static void store (V v, float* p) noexcept { hn::Store (v, D(), p); }
        };
        // Independent recurrences in flight to cover the multiply-add latency.
        constexpr int unroll = HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL ? 4 : 2;
#endif
        using V = Ops::V;
        constexpr int lanes = Ops::lanes;

        // U vectors of modes, starting at mode `first`, through n samples.
        template <int U>
        HWY_INLINE void runGroup (const ModeArrays& m, int first, const float* input, int n, float* bufL, float* bufR) noexcept
        {
            // All U vectors' coefficients and both filter states stay in registers for the whole
            // sub-block; memory is touched only for the per-sample partial sums.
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
                // Lane l of sample j collects the modes whose index is l modulo lanes, across
                // every group called before this one; the lanes are added together only in
                // reduceLanes.
                V accL = Ops::load (bufL + j * lanes);
                V accR = Ops::load (bufR + j * lanes);
                for (int u = 0; u < U; ++u)
                {
                    // a1 y1 + (a2 y2 + g x): only the last multiply-add waits for the previous sample.
                    const V y = Ops::mulAdd (a1[u], s1[u], Ops::mulAdd (a2[u], s2[u], Ops::mul (g[u], x)));
                    // Shift the two-sample history: the old y1 becomes y2, and the new output
                    // becomes y1.
                    s2[u] = s1[u];
                    s1[u] = y;
                    accL = Ops::mulAdd (pl[u], y, accL);
                    accR = Ops::mulAdd (pr[u], y, accR);
                }
                Ops::store (accL, bufL + j * lanes);
                Ops::store (accR, bufR + j * lanes);
            }
            // Writing the states back lets the next call continue each resonator where this block
            // left it.
            for (int u = 0; u < U; ++u)
            {
                const int i = first + u * lanes;
                Ops::store (s1[u], m.y1 + i);
                Ops::store (s2[u], m.y2 + i);
            }
        }

        // Each sample's lanes are added as a halving tree, which needs lanes to be a power of two;
        // with 4 lanes the sum is (p0 + p2) + (p1 + p3).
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
        // Clamping n keeps the stack buffers at a fixed size; n of 0 or less writes no sums.
        n = std::clamp (n, 0, maxSynthesisBlock);
        HWY_ALIGN_MAX float bufL[maxSynthesisBlock * lanes];
        HWY_ALIGN_MAX float bufR[maxSynthesisBlock * lanes];
        // Only the n samples in use are zeroed, since runGroup adds into whatever is already
        // there.
        std::fill (bufL, bufL + n * lanes, 0.0f);
        std::fill (bufR, bufR + n * lanes, 0.0f);

        // Rounded up to whole vectors, so the zeroed padding modes add nothing. For example, 100
        // modes with 16 lanes make 7 vectors: with an unroll of 4, that is one group of 4 and then
        // three single vectors. A count of 0 or less runs nothing and leaves the sums at zero.
        const int vectors = (std::max (count, 0) + lanes - 1) / lanes;
        int v = 0;
        for (; v + unroll <= vectors; v += unroll)
            runGroup<unroll> (m, v * lanes, input, n, bufL, bufR);
        for (; v < vectors; ++v)
            runGroup<1> (m, v * lanes, input, n, bufL, bufR);

        reduceLanes (bufL, n, sumLeft);
        reduceLanes (bufR, n, sumRight);
    }

    // The same formulas as modeDecayTime, modePoleRadius and the refresh's pickups, lane by lane; the
    // vector targets use Highway's exponential, logarithm, sine and cosine (a few ulp in double, so the
    // float coefficients move by at most one ulp now and then) and pow (b, e) as exp (e log b).
    void Refresh (RefreshBatch& b, bool withOrbit)
    {
        constexpr double pi = 3.14159265358979323846;
        const int n = std::clamp (b.n, 0, RefreshBatch::capacity);
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
        // The one-lane path calls the same modeDecayTime and modePoleRadius the table builder
        // uses, so its coefficients match them exactly.
        for (int k = 0; k < n; ++k)
        {
            const double f = b.frequency[k];
            const double decayTime = modeDecayTime (f, b.decay, std::exp (b.logBandDecaySum[k]), b.metalDecay[k], b.airFactor);
            const double r = modePoleRadius (decayTime, b.sampleRate);
            b.a1[k] = 2.0 * r * std::cos (2.0 * pi * f / b.sampleRate);
            b.a2[k] = -r * r;
            if (withOrbit)
            {
                b.orbitLeft[k] = std::sin (b.orbitArgument[0][k]) * std::sin (b.orbitArgument[1][k]);
                b.orbitRight[k] = std::sin (b.orbitArgument[2][k]) * std::sin (b.orbitArgument[3][k]);
            }
        }
#else
        const hn::ScalableTag<double> d;
        using VD = hn::Vec<decltype (d)>;
        const int step = static_cast<int> (hn::Lanes (d));
        const VD zero = hn::Zero (d), decay = hn::Set (d, b.decay), air = hn::Set (d, b.airFactor);
        const VD rate = hn::Set (d, b.sampleRate), minusLog1000 = hn::Set (d, -std::log (1000.0));
        // Mirrors modePoleRadius: with no positive sample rate, every pole radius is 0.
        const bool rateValid = b.sampleRate > 0.0;
        // Steps by whole vectors, so the last one can read and write a few lanes past n; those
        // lanes are still within capacity and their results are not used.
        for (int k = 0; k < n; k += step)
        {
            const VD f = hn::Load (d, b.frequency + k);
            // exp of the summed log band decays gives the same band-decay multiplier that the
            // scalar path gets from std::exp.
            const VD multiplier = hn::Exp (d, hn::Load (d, b.logBandDecaySum + k));
            // As in modeDecayTime: the base is 10 below 100 Hz and 1000 / f above, so it stays
            // positive and its log is defined for any positive f.
            const VD base = hn::IfThenElse (hn::Lt (f, hn::Set (d, 100.0)), hn::Set (d, 10.0), hn::Div (hn::Set (d, 1000.0), f));
            const VD exponent = hn::IfThenElse (hn::Lt (f, hn::Set (d, 1000.0)), hn::Set (d, 0.1), air);
            const VD power = hn::Exp (d, hn::Mul (exponent, hn::Log (d, base)));
            const VD t60 = hn::Mul (hn::Mul (hn::Mul (multiplier, decay), hn::Load (d, b.metalDecay + k)), power);
            const VD ratio = hn::Div (hn::Set (d, 10000.0), f);
            const VD highLimit = hn::Mul (hn::Mul (hn::Mul (hn::Set (d, 0.5), ratio), ratio), ratio);
            // Both sides are computed for every lane; the masks then pick what the scalar code's
            // early return for f <= 0 would have given.
            const VD decayTime = hn::IfThenElse (hn::Gt (f, zero), hn::Div (hn::Mul (t60, highLimit), hn::Add (t60, highLimit)), t60);
            const VD exponentR = hn::Div (minusLog1000, hn::Mul (decayTime, rate));
            // A non-positive decay time gives radius 0, which silences the mode, just as
            // modePoleRadius returns 0.
            const VD r = rateValid ? hn::IfThenElseZero (hn::Gt (decayTime, zero), hn::Exp (d, exponentR)) : zero;
            const VD c = hn::Cos (d, hn::Div (hn::Mul (hn::Set (d, 2.0 * pi), f), rate));
            // a1 = 2 r cos(w) and a2 = -r squared put the pole pair at radius r and angle w.
            hn::Store (hn::Mul (hn::Mul (hn::Set (d, 2.0), r), c), d, b.a1 + k);
            hn::Store (hn::Mul (hn::Neg (r), r), d, b.a2 + k);
            if (withOrbit)
            {
                hn::Store (hn::Mul (hn::Sin (d, hn::Load (d, b.orbitArgument[0] + k)), hn::Sin (d, hn::Load (d, b.orbitArgument[1] + k))),
                           d, b.orbitLeft + k);
                hn::Store (hn::Mul (hn::Sin (d, hn::Load (d, b.orbitArgument[2] + k)), hn::Sin (d, hn::Load (d, b.orbitArgument[3] + k))),
                           d, b.orbitRight + k);
            }
        }
#endif
    }

    // One-pole glide: starting at gain 0 toward a target of 1, the gain reads 0.05 after one call
    // and 0.0975 after two.
    void Glide (float* gains, const float* targets, int count)
    {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
        for (int i = 0; i < count; ++i)
            gains[i] += 0.05f * (targets[i] - gains[i]);
#else
        const hn::ScalableTag<float> d;
        const int step = static_cast<int> (hn::Lanes (d));
        const auto rate = hn::Set (d, 0.05f);
        // Runs whole vectors, so up to a vector's worth of padding past count is glided too,
        // toward zero targets.
        for (int i = 0; i < count; i += step)
        {
            const auto g = hn::Load (d, gains + i);
            hn::Store (hn::Add (g, hn::Mul (rate, hn::Sub (hn::Load (d, targets + i), g))), d, gains + i);
        }
#endif
    }

} // namespace HWY_NAMESPACE
} // namespace quelvane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quelvane
{
namespace
{
#if HWY_ARCH_X86_64
    // Only the targets cpu_features.cpp knows how to detect.
    static_assert ((HWY_TARGETS & ~(HWY_AVX3 | HWY_AVX2 | HWY_EMU128 | HWY_SCALAR)) == 0);
#endif

    struct Entry
    {
        // A bit from cpu_features.h; the baseline has 0 and passes every check.
        unsigned target; // 0 for the baseline
        SynthesisTarget kernel;
    };

    // Widest first.
    const Entry entries[] = {
#if HWY_TARGETS & HWY_AVX3
        { synthesisAvx512, { "AVX-512", &N_AVX3::Synthesise, &N_AVX3::Refresh, &N_AVX3::Glide } },
#endif
#if HWY_TARGETS & HWY_AVX2
        { synthesisAvx2, { "AVX2+FMA", &N_AVX2::Synthesise, &N_AVX2::Refresh, &N_AVX2::Glide } },
#endif
#if HWY_TARGETS & HWY_EMU128
        { 0, { "SSE2", &N_EMU128::Synthesise, &N_EMU128::Refresh, &N_EMU128::Glide } },
#elif HWY_TARGETS & HWY_SCALAR
        { 0, { "SSE2", &N_SCALAR::Synthesise, &N_SCALAR::Refresh, &N_SCALAR::Glide } },
#else
        { 0, { "baseline", &HWY_STATIC_DISPATCH (Synthesise), &HWY_STATIC_DISPATCH (Refresh), &HWY_STATIC_DISPATCH (Glide) } },
#endif
    };

    // Atomic, so disableSynthesisTargets can be called from another thread; every query reads its
    // current value.
    std::atomic<unsigned> disabledTargets { 0 };

    // The CPU is probed only once; a function-local static is initialised once, even with
    // concurrent first calls.
    unsigned cpuTargets() noexcept
    {
        static const unsigned targets = usableSynthesisTargets (readCpuid());
        return targets;
    }
} // namespace

// Walks the entries widest first and keeps each one the CPU supports and no disabled bit removes.
// The baseline entry, with target 0, always passes, so any capacity of 1 or more gets at least one
// kernel; a capacity of 0 writes none.
int supportedSynthesisTargets (SynthesisTarget* out, int capacity) noexcept
{
    const unsigned supported = cpuTargets() & ~disabledTargets.load();
    int written = 0;
    for (const Entry& e : entries)
        if ((e.target == 0 || (supported & e.target) != 0) && written < capacity)
            out[written++] = e.kernel;
    return written;
}

// With capacity 1, the first entry written is the widest supported kernel, and the baseline entry
// means it is always filled.
SynthesisTarget bestSynthesisTarget() noexcept
{
    SynthesisTarget best { nullptr, nullptr, nullptr, nullptr };
    supportedSynthesisTargets (&best, 1);
    return best;
}

void disableSynthesisTargets (unsigned targets) noexcept
{
    disabledTargets.store (targets);
}

} // namespace quelvane
#endif // HWY_ONCE
