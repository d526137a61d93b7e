#pragma once

#include "glide.h"

namespace quelvane
{

// The output gain of one bank: 1 / the table's reference level, pulled down when the live energy
// estimate rises more than 6 dB above that reference, gliding at 50 ms.
struct BankOutputGain
{
    float baseGain = 1.0f;
    float norm = 1.0f;
    float current = 1.0f; // the gain in use
    float target = 1.0f;
    float coefficient = 0.0f;

    void setTable (float tableNorm) noexcept;
    void setTarget (double energy, double avgMetalDecay) noexcept;
    void advance() noexcept { current = glideStep (current, target, coefficient); }
    void snap() noexcept { current = target; }
};

// The constant-power crossfade from the old bank to the new one after a table swap.
struct BankCrossfade
{
    int length = 112; // ticks
    int remaining = 0;
    float newGain = 1.0f;
    float oldGain = 0.0f;

    static int lengthFor (double sampleRate) noexcept;
    void start() noexcept;
    void advance() noexcept;
    bool running() const noexcept { return remaining > 0; }
};

} // namespace quelvane
