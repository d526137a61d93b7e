#pragma once

#include "band_params.h"
#include "bank_output.h"
#include "engine_settings.h"
#include "mode_bank.h"
#include "mode_table.h"
#include "mode_table_worker.h"
#include "motion_feedback.h"
#include "motion_sources.h"
#include "wet_chain.h"

#include <cstdint>

namespace quelvane
{

// The real-time signal path. Everything it needs on the audio thread lives inline or is allocated
// in prepare(); the mode-table worker thread is the only other thread it talks to.
class PlateEngine
{
public:
    static constexpr int controlTickSamples = 64;

    PlateEngine();
    ~PlateEngine();

    PlateEngine (const PlateEngine&) = delete;
    PlateEngine& operator= (const PlateEngine&) = delete;

    // Stops the worker, rebuilds all state for the rate, builds the first mode table here and
    // restarts the worker. Throws std::system_error when the worker thread cannot be started; the
    // engine then plays on with the first table, the worker off until the next prepare.
    void prepare (const EngineSettings& settings, double sampleRate);

    void applySettings (const EngineSettings& settings) noexcept;
    // For the first block after prepare: the settings are where the sound starts, not where it
    // glides to. A new geometry still comes from the worker, cross-faded in.
    void startAt (const EngineSettings& settings) noexcept;
    void setMidiControllers (float pitchBend, float modWheel) noexcept;

    // In place is fine; inRight may equal inLeft and outRight may equal outLeft (mono).
    // The sidechain arrays may be null.
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples,
                  const float* sidechainLeft, const float* sidechainRight) noexcept;

    void stopWorker() noexcept;

    MotionValues motionValues() const noexcept;

    double sampleRate() const noexcept { return rate; }

    // Counters that let tests see the sub-block schedule.
    std::uint64_t controlTicksRun() const noexcept { return ticksRun; }
    std::uint64_t subBlocksRun() const noexcept { return subBlocks; }
    std::uint64_t restingSubBlocksRun() const noexcept { return restingSubBlocks; }

    // Silence into plates and a wet path at rest skips their per-sample work (the output is the
    // same). On by default; off only to measure or to compare against.
    void allowResting (bool allowed) noexcept { restingAllowed = allowed; }

    // For tests only: the audio thread owns the banks, so nothing on another thread (the editor's
    // views included) may read them while audio runs. Views read the published display values.
    int activeBankIndex() const noexcept { return activeBank; }
    const ModeBank& bank (int index) const noexcept { return banks[index & 1]; }
    const BankOutputGain& bankGain (int index) const noexcept { return bankGains[index & 1]; }
    bool crossfading() const noexcept { return crossfade.running(); }
    std::int32_t appliedTableSequence() const noexcept { return lastAppliedSequence; }
    const MotionSources& motionSources() const noexcept { return sources; }

    // Any thread. A table built for the newest request waits for the next control tick, so a test
    // that waits for it before that tick knows where the swap lands, however busy the machine.
    std::int32_t requestedTableSequence() const noexcept { return worker.requestCounter(); }
    std::int32_t builtTableSequence() const noexcept { return worker.builtSequence(); }

private:
    void controlTick() noexcept;
    void processSubBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                          const float* sidechainLeft, const float* sidechainRight) noexcept;

    double rate = 44100.0;
    int samplesToTick = 0;
    bool sidechainActive = false;
    EngineSettings current;

    WetChain wetChain;

    void takeWaitingTable() noexcept;
    void runBanks (int n) noexcept;
    bool otherBankHeard() const noexcept; // the bank that is not active, while it fades out
    bool resting() const noexcept;

    // The plates: the active bank, and the other one idle or fading out after a table swap.
    ModeBank banks[2];
    int activeBank = 0;
    BankOutputGain bankGains[2];
    BankCrossfade crossfade;
    float avgMetalDecay = 1.0f;

    ModeTableWorker worker;
    ModeTable preparedTable;
    ModeGeometry postedGeometry;
    std::int32_t lastAppliedSequence = 0;

    MotionSources sources;

    float bankInput[controlTickSamples] {};
    float wetLeft[controlTickSamples] {};
    float wetRight[controlTickSamples] {};
    float fadeLeft[controlTickSamples] {};
    float fadeRight[controlTickSamples] {};

    std::uint64_t ticksRun = 0;
    std::uint64_t subBlocks = 0;
    std::uint64_t restingSubBlocks = 0;
    bool restingAllowed = true;
};

} // namespace quelvane
