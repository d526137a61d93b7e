#pragma once

#include "engine_settings.h"
#include "glide.h"

#include <cstdint>
#include <vector>

namespace quelvane
{

// Everything between the input and the plates (drive, low cut, tilt, pre-delay) and between the
// plates and the output (mono bass, safety limiter, soft clip, wet/dry mix). Parameters glide once
// per control tick; the audio work is per sample. Only prepare() allocates (the pre-delay line).
class WetChain
{
public:
    static constexpr int tickSamples = 64;

    // Coefficients for the rate, a fresh pre-delay line, cleared state, smoothers at their targets.
    void prepare (double sampleRate, const EngineSettings& settings);

    void setTargets (const EngineSettings& settings) noexcept;
    void snap() noexcept;

    // Control-tick step: advances the smoothers and the coefficients derived from them.
    void tick() noexcept;

    // Mono sum of the main input; a non-finite sum gives 0.
    static float monoInput (float inLeft, float inRight) noexcept;

    // The plates' input for one mono sample; positionInTick is 1 for a tick's first sample, 64 for its last.
    float frontEnd (float mono, int positionInTick) noexcept;

    // True when silence in gives exactly silence out of the wet path: every filter and limiter state
    // at rest and the whole pre-delay line zero.
    bool atRest() const noexcept;

    // In place of frontEnd on n samples of silence while at rest: only the line moves on.
    void passSilence (int n) noexcept;

    // Mono below 140 Hz, then the linked limiter and soft clip, in place.
    void processWetPair (float* left, float* right, int n) noexcept;

    // out = dry × in + wet × wetSignal; outRight == outLeft means a mono output, which gets the wet average.
    void mix (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
              const float* wetLeft, const float* wetRight, int n) const noexcept;

    float limiterGain() const noexcept { return static_cast<float> (limGain); }
    float dryGain() const noexcept { return dry; }
    float wetGain() const noexcept { return wet; }
    float predelaySamples() const noexcept { return predelay.current; }
    int predelayLineSize() const noexcept { return static_cast<int> (line.size()); }

    // Third-order Lagrange read of a power-of-two ring; writeIndex is one past the newest sample.
    // delay >= 1; a whole delay reads its sample exactly, delay 1 the one before the newest.
    static float readLagrange (const float* ring, std::uint32_t mask, std::uint32_t writeIndex, float delay) noexcept;

    struct Smoothed
    {
        float current = 0.0f;
        float target = 0.0f;
        float coefficient = 0.0f;

        void advance() noexcept { current = glideStep (current, target, coefficient); }
    };

private:
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        float process (float x) noexcept;
    };

    void updateDerived() noexcept;

    double rate = 44100.0;

    Smoothed mixValue, drive, tilt, predelay, lowCutHz;
    float previousPredelay = 1.0f;
    float dry = 1.0f, wet = 0.0f;
    float lowCutCoefficient = 0.0f;
    float tiltCoefficient = 0.0f;

    float lowCutState1 = 0.0f, lowCutState2 = 0.0f, tiltState = 0.0f;

    std::vector<float> line;
    std::uint32_t lineMask = 0;
    std::uint32_t writeIndex = 0;
    std::uint32_t zeroRun = 0; // the newest line entries that are zero, counted up to the line's size

    Biquad sideHighPass[2];

    float limEnvelope = 0.0f;
    // Double: a float gain stalls about 2e-4 short of 1 on its way back and never snaps to exactly 1.
    double limGain = 1.0;
    float envelopeRelease = 0.0f;
    float gainAttack = 0.0f;
    float gainRelease = 0.0f;
};

} // namespace quelvane
