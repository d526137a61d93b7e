#pragma once

#include <atomic>
#include <cstdint>

namespace quelvane
{

// Hands whole frames of the output to the editor. The audio thread fills the exchange buffers only
// while the flag is clear, then sets it; the reader copies them while it is set, then clears it.
struct SpectrumTap
{
    static constexpr int frameSize = 2048;

    float fifoLeft[frameSize] {};
    float fifoRight[frameSize] {};
    int writeCount = 0;
    float exchangeLeft[frameSize] {};
    float exchangeRight[frameSize] {};
    std::atomic<std::uint8_t> spectrumReady { 0 };

    void reset() noexcept { writeCount = 0; }

    // Audio thread. A full frame that the reader has not made room for is dropped.
    void push (const float* left, const float* right, int numSamples) noexcept;

    // Reader side: copies the waiting frame and clears the flag; false when none waits.
    bool take (float* left, float* right) noexcept;
};

} // namespace quelvane
