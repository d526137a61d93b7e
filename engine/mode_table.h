#pragma once

#include "engine_settings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quelvane
{

constexpr int maxModes = 8192;

// The part of a request that changes with the parameters; also what the engine compares to decide
// whether a new table is needed.
struct ModeGeometry
{
    BandGeometry geometry[maxBands] = {};
    float xover[3] = { 250.0f, 1000.0f, 4000.0f };
    int plates = 4;
};

ModeGeometry modeGeometryFrom (const EngineSettings& settings) noexcept;

// True when a rebuild is due: any geometry float moved by more than 1e-4, or any crossover or the
// plate count changed at all. Smaller geometry moves are parameter noise, not a new plate.
bool geometryChanged (const ModeGeometry& kept, const ModeGeometry& next) noexcept;

struct ModeTableRequest
{
    int plates = 4;
    BandGeometry geometry[maxBands] = {};
    float xover[3] = { 250.0f, 1000.0f, 4000.0f };
    std::uint32_t seed = 0x9E3779B9u;
    double keepFraction = 0.7;
    double sampleRate = 48000.0;
    double driveTiltExponent = 1.0;
    double jitter = 0.005;

    void setGeometry (const ModeGeometry& g) noexcept;
};

struct ModeEntry
{
    float quarterFreq = 0.0f; // frequency / 4, Hz
    float drive = 0.0f;
    float pickL = 0.0f;
    float pickR = 0.0f;
};

struct BandPickups
{
    float shape = 2.0f;
    float pickLX = 0.23f, pickLY = 0.38f;
    float pickRX = 0.87f, pickRY = 0.54f;
};

// Plain data without pointers: it crosses threads as one copy. Modes ascend in frequency.
struct ModeTable
{
    std::int32_t count = 0;
    std::int32_t sequence = 0;
    std::int32_t plates = 4;
    float norm = 1.0f;
    float xover[3] = { 250.0f, 1000.0f, 4000.0f };
    ModeEntry modes[maxModes] {};
    float waterA[maxModes] {};
    float waterB[maxModes] {};
    std::int16_t m[maxModes] {};
    std::int16_t n[maxModes] {};
    std::uint8_t band[maxModes] {};
    BandPickups bandPickups[maxBands] {};
};

// Decay time in seconds of a mode at frequency f: global decay D, band-decay multiplier t, metal
// decay factor k, air factor A. Shared by the table's reference level and the live bank.
double modeDecayTime (double f, double decay, double bandDecay, double metalDecay, double airFactor) noexcept;

// Pole radius that brings a mode down by 60 dB in decayTime seconds.
double modePoleRadius (double decayTime, double sampleRate) noexcept;

// Steady-state power gain of y = a1 y1 + a2 y2 + x for white noise; 0 when unstable or undefined.
double modePowerGain (double a1, double a2) noexcept;

// Builds tables with working lists that keep their capacity between builds, so a worker that has
// built once rarely allocates again.
class ModeTableBuilder
{
public:
    struct Candidate
    {
        double frequency;
        float drive, pickL, pickR, waterA, waterB;
        std::int16_t m, n;
        std::uint8_t band;
    };

    // Fills the table and increments its sequence. When memory runs out, returns false and leaves
    // the table exactly as it was.
    bool build (const ModeTableRequest& request, ModeTable& table) noexcept;

private:
    // A listed mode before its gains are worked out.
    struct Listed
    {
        double frequency;
        std::int16_t m, n;
    };

    void buildLists (const ModeTableRequest& request);
    void finish (const ModeTableRequest& request, ModeTable& table) const noexcept;

    std::vector<Listed> bandLists[maxBands];
    std::vector<Candidate> allModes;
    std::vector<int> reservoir;
    std::vector<std::array<double, 2>> runPower;
};

// One-off build with its own working lists.
bool buildModeTable (const ModeTableRequest& request, ModeTable& table) noexcept;

} // namespace quelvane
