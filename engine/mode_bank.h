#pragma once

#include "band_params.h"
#include "band_weights.h"
#include "bank_motions.h"
#include "engine_settings.h"
#include "mode_table.h"
#include "mode_synthesis.h"

#include <cstdint>

namespace quelvane
{

// One mode table turned into sound: every mode a two-pole resonator fed by the mono plate input
// and heard through two pickups. Fixed size and inline, so it can live on the audio thread.
class ModeBank
{
public:
    static constexpr int refreshPerTick = 256;

    // prepare: new rate, motion state zeroed, filter states cleared, uninitialised.
    void reset (double sampleRate) noexcept;
    // prepare: the table without touching coefficients; refreshed at once when initialised.
    void loadForPrepare (const ModeTable& table) noexcept;
    // Table swap: starts silent, the sweep brings the modes in over the next ticks.
    void loadAndClear (const ModeTable& table) noexcept;
    void setParams (const BandParams& params) noexcept;
    // The targets become the current values at once, as after a reset: no glide.
    void jumpToTargets() noexcept;
    // Pitch (-1..1) and slosh (0..2) modulation from the engine's control sources.
    void setModulation (float pitchMod, float sloshMod) noexcept;

    void controlStep() noexcept;

    // The control step of a bank nobody hears until its next table load: the motions' own state
    // (smoothers, drift, whoop, orbit phase, slosh) moves on as in controlStep and carries across the
    // load; the per-mode refresh, the pickup glide and the idle check are skipped, as the load resets
    // everything they would compute.
    void controlStepUnheard() noexcept;

    // Adds the bank's output to left and right (n at most one control tick).
    void process (const float* input, float* left, float* right, int n) noexcept;

    // The widest kernel the CPU runs unless told otherwise (tests and benchmarks compare them).
    void useSynthesis (const SynthesisTarget& kernel) noexcept { synthesis = kernel; }
    const SynthesisTarget& synthesisTarget() const noexcept { return synthesis; }

    int modeCount() const noexcept { return count; }
    // Steady-state output power for unit white noise at the input, over the last whole sweep.
    double sweptEnergy() const noexcept { return energySwept; }
    // The same with every band level at 1: what the output gain follows. Levels are plain feed
    // gains (at most 2), so turning a band down or muting it never turns the ringing tail up.
    double gainEnergy() const noexcept { return gainEnergySwept; }
    bool isSilent() const noexcept { return silent; }
    bool isInitialised() const noexcept { return initialised; }

    struct ModeState
    {
        float a1, a2, y1, y2, inputGain, pickLUse, pickRUse, pickLTarget, pickRTarget;
    };
    ModeState mode (int index) const noexcept;

    float sloshPosition() const noexcept { return slosh.position; }
    float sloshDepth() const noexcept { return slosh.depth; }
    float orbitPhase() const noexcept { return orbit.phase; }
    // Shaped whoop level, 0 to 8 / 8.3.
    float whoopLevel() const noexcept { return whoop.level; }
    float pitchModulation() const noexcept { return pitchMod; }
    float sloshModulation() const noexcept { return sloshMod; }

private:
    void copyTable (const ModeTable& table) noexcept;
    void advanceSmoothers() noexcept;
    void refreshAll() noexcept;
    void refreshRange (int first, int n) noexcept;
    // What refreshRange would do when nothing it reads has changed since it last ran on mode i.
    void repeatRefresh (int i) noexcept;
    void repeatStateCheck (int i) noexcept;
    void addStoredEnergy (int i) noexcept;
    // One mode's term into both sums: shared by the refresh and the stored terms, so they agree bit
    // for bit. Here, so the refresh's loop inlines it.
    void addEnergy (int i, double term) noexcept
    {
        const double g = inputGain[i];
        energyAccumulator += g * g * term;
        const double unitLevelGain = drive[i]; // the weights sum to 1
        gainEnergyAccumulator += unitLevelGain * unitLevelGain * term;
    }
    bool refreshInputsChanged() noexcept;
    void sweep() noexcept;
    void idleCheck() noexcept;

    // The smoothers, then each motion while its amount is non-zero somewhere.
    void advanceMotions() noexcept;
    void glidePickups() noexcept;
    // Filter states zeroed, sweep and energy sums started over: for a new rate and a new table.
    void clearStates() noexcept;

    double sampleRate = 48000.0;
    bool initialised = false;
    SynthesisTarget synthesis = bestSynthesisTarget();

    float xover[3] = { 250.0f, 1000.0f, 4000.0f };
    int plates = 4;
    int count = 0;

    BandParams current;
    BandParams target;
    float smoothing = 0.0f; // 50 ms per tick
    float rateSmoothing = 0.0f; // 100 ms per tick, for the slosh and orbit rates

    float logBandDecay[maxBands] {};
    bool anyWater = false, anyOrbit = false, anyWhoop = false, anyDrift = false;

    OrbitMotion orbit;
    WhoopMotion whoop;
    DriftMotion drift;
    SloshMotion slosh;

    float pitchMod = 0.0f;
    float sloshMod = 0.0f;

    int sweepPosition = 0;
    double energyAccumulator = 0.0;
    double energySwept = 0.0;
    double gainEnergyAccumulator = 0.0;
    double gainEnergySwept = 0.0;
    bool silent = false;
    float inputPeak = 0.0f;

    // Everything a refresh reads besides the mode's own table entry and pickups, as of the last
    // tick. While it stays the same, a whole sweep reproduces what the last one wrote, so the
    // sweep only repeats the state check and the energy sum (settledModes counts the modes
    // refreshed since it last changed). Once a whole settled pass has ended, the energy sums are
    // not even kept up: each pass would give the same, and the partial sums are rebuilt from the
    // stored terms when something changes (energyFromTerms).
    struct RefreshInputs
    {
        BandParams params;
        float logBandDecay[maxBands];
        float orbitCos, orbitSin, sloshDepth, sloshPosition, walk1, walk2, whoopLevel, pitchMod;
    } lastInputs {};
    int settledModes = 0;
    bool energyFromTerms = false;

    // What a refresh derives from a mode's table entry and the slow settings alone: its frequency
    // before the motions, and its band weights applied to the water, the band decays and the levels.
    // Kept while those settings stand (basisGeneration changes with them and with the table), so with
    // motions moving only their own part is computed again.
    struct ModeBasis
    {
        double frequency;
        double logBandDecaySum;
        float pool;
        float levelSum;
    };
    struct BasisInputs
    {
        float metalFreq[maxBands];
        float freqScale, dispersion;
        float water[maxBands], level[maxBands], logBandDecay[maxBands];
    } lastBasisInputs {};
    std::uint32_t basisGeneration = 1;
    void checkBasisInputs() noexcept;
    void invalidateBasis() noexcept;
    ModeBasis modeBasis (int i) noexcept;

    struct RefreshScratch
    {
        RefreshBatch batch;
        float levelSum[RefreshBatch::capacity];
        bool orbitLane[RefreshBatch::capacity];
        bool muted[RefreshBatch::capacity];
    } scratch {};

    BandPickups bandPickups[maxBands] {};

    // Structure of arrays, so the synthesis runs whole vectors of modes.
    alignas (64) float a1[maxModes] {};
    alignas (64) float a2[maxModes] {};
    alignas (64) float y1[maxModes] {};
    alignas (64) float y2[maxModes] {};
    alignas (64) float inputGain[maxModes] {};
    alignas (64) float pickLUse[maxModes] {};
    alignas (64) float pickRUse[maxModes] {};
    alignas (64) float pickLTarget[maxModes] {};
    alignas (64) float pickRTarget[maxModes] {};
    alignas (64) float quarterFreq[maxModes] {};
    alignas (64) float drive[maxModes] {};
    alignas (64) float pickL[maxModes] {};
    alignas (64) float pickR[maxModes] {};
    alignas (64) float waterA[maxModes] {};
    alignas (64) float waterB[maxModes] {};
    ModeBasis basis[maxModes] {};
    std::uint32_t basisStamp[maxModes] {};
    alignas (64) std::int16_t modeM[maxModes] {};
    alignas (64) std::int16_t modeN[maxModes] {};
    alignas (64) std::uint8_t modeBand[maxModes] {};
    // The mode's energy term from its last refresh; mutedTerm or noEnergyTerm when none was added.
    alignas (64) double energyTerm[maxModes] {};
};

} // namespace quelvane
