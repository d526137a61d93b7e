/*
 * Sets a bank's output gain from its table's reference level and pulls it down when the live
 * energy runs hot. It also times the sine and cosine crossfade used after a table swap. setTable
 * snaps both current and target, while setTarget only moves the target that advance() glides
 * towards.
 */
#include "bank_output.h"

#include <algorithm>
#include <cmath>

namespace quelvane
{

void BankOutputGain::setTable (float tableNorm) noexcept
{
    norm = tableNorm;
    // A non-positive norm gives zero gain instead of a division by zero.
    baseGain = tableNorm > 0.0f ? 1.0f / tableNorm : 0.0f;
    current = target = baseGain;
}

void BankOutputGain::setTarget (double energy, double avgMetalDecay) noexcept
{
    const double level = energy > 0.0 ? std::sqrt (energy) : 0.0;
    const double reference = static_cast<double> (norm) * std::sqrt (std::max (avgMetalDecay, 0.0));
    double gain = baseGain;
    if (level > 0.0 && reference > 0.0)
    {
        const double over = 20.0 * std::log10 (level / reference) - 6.0;
        // Example: level 4 against reference 1 is about 12.04 dB, so over is 6.04 and the gain is
        // about half of baseGain.
        if (over > 0.0)
            gain = baseGain * std::pow (10.0, -over / 20.0);
    }
    target = static_cast<float> (gain);
}

int BankCrossfade::lengthFor (double sampleRate) noexcept
{
    // At 48 kHz this is 112.5, truncated to 112 ticks; the floor of 1 keeps advance() from
    // dividing by zero.
    return std::max (1, static_cast<int> (0.00234375 * sampleRate));
}

void BankCrossfade::start() noexcept
{
    remaining = length;
    newGain = 0.0f;
    oldGain = 1.0f;
}

void BankCrossfade::advance() noexcept
{
    if (remaining <= 0)
        return;
    --remaining;
    // Theta reaches pi/2 on the last tick, where newGain is 1 and oldGain 0.
    const float theta = static_cast<float> (length - remaining) * (3.14159265358979f / 2.0f) / static_cast<float> (length);
    newGain = std::sin (theta);
    oldGain = std::cos (theta);
}

} // namespace quelvane
