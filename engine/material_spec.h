#pragma once

namespace quelvane
{

// One metal of the plates. The engine uses the two factors; the plate drawings use the rest.
struct MaterialSpec
{
    const char* name;
    float frequencyFactor;
    float decayFactor;
    float baseColour[3];
    float roughness;
    float shine;
    float patina;
    float patinaColour[3];
};

constexpr int materialCount = 6;

// Indices outside the table are clamped into it.
const MaterialSpec& materialSpec (int index) noexcept;

} // namespace quelvane
