#pragma once

#include <cstdint>

namespace quelvane
{

// The per-mode arrays the synthesis reads and updates. Every array holds at least count rounded
// up to a multiple of 64 entries, 64-byte aligned, and the modes past the count have zero
// coefficients, gains and pickups.
struct ModeArrays
{
    const float* a1;
    const float* a2;
    float* y1;
    float* y2;
    const float* inputGain;
    const float* pickL;
    const float* pickR;
};

// Runs every mode over n (at most 64) input samples and writes each sample's left and right sum
// over the modes (overwriting sumLeft and sumRight). Only the summation order depends on the target.
using SynthesisFunction = void (*) (const ModeArrays& modes, int count, const float* input, int n,
                                    float* sumLeft, float* sumRight);

constexpr int maxSynthesisBlock = 64;

// The transcendental part of refreshing up to 256 modes, in double: from each mode's frequency,
// summed log band decay and metal decay factor, its filter coefficients; from the orbit's sine
// arguments, its pickup gains. Lanes are independent; a lane's inputs may be anything finite.
struct RefreshBatch
{
    static constexpr int capacity = 256;
    int n = 0;
    double decay = 3.0, airFactor = 0.55, sampleRate = 48000.0;
    alignas (64) double frequency[capacity];
    alignas (64) double logBandDecaySum[capacity];
    alignas (64) double metalDecay[capacity];
    alignas (64) double orbitArgument[4][capacity]; // left x, left y, right x, right y
    alignas (64) double a1[capacity];
    alignas (64) double a2[capacity];
    alignas (64) double orbitLeft[capacity];
    alignas (64) double orbitRight[capacity];
};

// Fills a1, a2 (and, when withOrbit, orbitLeft and orbitRight) for lanes 0..n-1.
using RefreshFunction = void (*) (RefreshBatch& batch, bool withOrbit);

// Moves each of count gains a twentieth of the way to its target. Like the synthesis it runs whole
// vectors past the count, into the zero padding.
using GlideFunction = void (*) (float* gains, const float* targets, int count);

struct SynthesisTarget
{
    const char* name;
    SynthesisFunction function;
    RefreshFunction refresh;
    GlideFunction glide;
};

// The kernels compiled into this binary that this CPU can run, widest first; returns how many were
// written. The baseline (SSE2 on x86-64) is always among them.
int supportedSynthesisTargets (SynthesisTarget* out, int capacity) noexcept;

// The widest kernel this CPU runs; what every bank uses unless told otherwise.
SynthesisTarget bestSynthesisTarget() noexcept;

// Leaves the kernels named by these bits (cpu_features.h) out of the two answers above until called
// again with 0, so a bank built meanwhile runs a narrower kernel: for measuring one.
void disableSynthesisTargets (unsigned targets) noexcept;

} // namespace quelvane
