#pragma once

#include <algorithm>
#include <cstdint>

namespace quelvane
{

// The block's last modulation-wheel and pitch-bend values, on any channel.
struct MidiControllerState
{
    float pitchBend = 0.0f; // -1 to 1
    float modWheel = 0.0f; // 0 to 1

    void handle (const std::uint8_t* data, int size) noexcept
    {
        if (size < 3)
            return;
        const int status = data[0] & 0xF0;
        if (status == 0xB0 && data[1] == 1)
            modWheel = static_cast<float> (data[2]) / 127.0f;
        else if (status == 0xE0)
            pitchBend = std::clamp (static_cast<float> ((data[2] * 128 + data[1]) - 8192) / 8192.0f, -1.0f, 1.0f);
    }
};

} // namespace quelvane
