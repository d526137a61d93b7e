/*
 * Gathers output samples into fixed frames and hands each whole frame to a reader through a
 * one-byte flag that says whose turn it is with the exchange buffers.
 */
#include "spectrum_tap.h"

#include <algorithm>

namespace quelvane
{

void SpectrumTap::push (const float* left, const float* right, int numSamples) noexcept
{
    // In runs up to the frame's end: block copies, not a branch per sample.
    for (int i = 0; i < numSamples;)
    {
        // A frame filled at the end of one push is only published when the next push brings at
        // least one sample.
        if (writeCount >= frameSize)
        {
            if (spectrumReady.load (std::memory_order_acquire) == 0)
            {
                std::copy (fifoLeft, fifoLeft + frameSize, exchangeLeft);
                std::copy (fifoRight, fifoRight + frameSize, exchangeRight);
                // The release store orders the copies before the flag, so a reader whose acquire
                // load sees 1 also sees the whole frame.
                spectrumReady.store (1, std::memory_order_release);
            }
            writeCount = 0;
        }
        const int run = std::min (numSamples - i, frameSize - writeCount);
        std::copy (left + i, left + i + run, fifoLeft + writeCount);
        std::copy (right + i, right + i + run, fifoRight + writeCount);
        writeCount += run;
        i += run;
    }
}

bool SpectrumTap::take (float* left, float* right) noexcept
{
    if (spectrumReady.load (std::memory_order_acquire) == 0)
        return false;
    std::copy (exchangeLeft, exchangeLeft + frameSize, left);
    std::copy (exchangeRight, exchangeRight + frameSize, right);
    // Cleared only after copying, so the audio thread cannot refill the exchange buffers during
    // the copy.
    spectrumReady.store (0, std::memory_order_release);
    return true;
}

} // namespace quelvane
