#include "spectrum_tap.h"

#include <algorithm>

namespace quelvane
{

void SpectrumTap::push (const float* left, const float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (writeCount >= frameSize)
        {
            if (spectrumReady.load (std::memory_order_acquire) == 0)
            {
                std::copy (fifoLeft, fifoLeft + frameSize, exchangeLeft);
                std::copy (fifoRight, fifoRight + frameSize, exchangeRight);
                spectrumReady.store (1, std::memory_order_release);
            }
            writeCount = 0;
        }
        fifoLeft[writeCount] = left[i];
        fifoRight[writeCount] = right[i];
        ++writeCount;
    }
}

bool SpectrumTap::take (float* left, float* right) noexcept
{
    if (spectrumReady.load (std::memory_order_acquire) == 0)
        return false;
    std::copy (exchangeLeft, exchangeLeft + frameSize, left);
    std::copy (exchangeRight, exchangeRight + frameSize, right);
    spectrumReady.store (0, std::memory_order_release);
    return true;
}

} // namespace quelvane
