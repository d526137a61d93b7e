#pragma once

#include <cstdint>

namespace quelvane
{

constexpr int maxBands = 4;

// The plate geometry of one band in engine units, as it enters mode-table requests.
struct BandGeometry
{
    float sizeScale = 4.0f; // Hz per unit of normalised eigenvalue
    float stiffness = 1.0f;
    float shape = 2.0f;
    float driverX = 0.53f, driverY = 0.71f;
    float pickLX = 0.23f, pickLY = 0.38f;
    float pickRX = 0.87f, pickRY = 0.54f;
    float waterX = 0.5f, waterY = 0.5f;
};

constexpr int bandGeometryFloatCount = 11;

// Per-block snapshot of every parameter in engine units. Plain data, copied by value.
struct EngineSettings
{
    float mix = 0.0f;
    float decay = 3.0f;
    float airFactor = 0.55f;
    float bandDecay[maxBands] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float bandLevel[maxBands] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float water[maxBands] = {};
    float sloshRate = 0.8f;
    float orbit[maxBands] = {};
    float orbitRate = 0.5f;
    float whoop[maxBands] = {};
    float drift[maxBands] = {};
    bool sidechainOn = false;
    float scWhoop = 0.0f, scSlosh = 0.0f, scFollow = 0.5f, scBloom = 0.0f;
    bool midiOn = false;
    float inGain = 1.0f;
    float tilt = 0.0f;
    float predelayMs = 0.0f;
    float wetLoCutHz = 35.0f;
    BandGeometry geometry[maxBands] = {};
    float xover[3] = { 250.0f, 1000.0f, 4000.0f };
    int plates = 4;
    int material[maxBands] = {};
};

// Rules that turn raw parameter values into engine units; the processor's snapshot applies them.
float sizeScaleFromSize (float size) noexcept;
int platesFromChoice (float choiceValue) noexcept;
int materialFromChoice (float choiceValue) noexcept;

// Crossovers at least two thirds of an octave apart, within 25.198421 Hz and 15874.01 Hz.
void spaceCrossovers (float (&xover)[3]) noexcept;

// A muted band is silent; while any band is soloed, every band that is not soloed is silent too.
void applyMuteSolo (float (&bandLevel)[maxBands], const bool (&mute)[maxBands], const bool (&solo)[maxBands]) noexcept;

} // namespace quelvane
