#pragma once

namespace quelvane
{

struct BlockLevels
{
    float rms = 0.0f;
    float peak = 0.0f;
};

// RMS over both channels and the larger absolute sample; a mono signal passes the same array twice.
BlockLevels measureBlock (const float* left, const float* right, int numSamples) noexcept;

} // namespace quelvane
