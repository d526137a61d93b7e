#pragma once

#include <atomic>

namespace quelvane
{

// Display values the audio thread publishes once per block; the editor reads them without a lock.
// Relaxed atomics keep each float whole and cost the same as plain stores on the audio thread.
struct MotionFeedback
{
    std::atomic<float> limiterGain { 1.0f };
    std::atomic<float> sloshPosition { 0.5f };
    std::atomic<float> sloshDepth { 0.5f };
    std::atomic<float> orbitPhase { 0.0f };
    std::atomic<float> sidechainWhoopDrive { 0.0f };
    std::atomic<float> sidechainSloshDrive { 0.0f };
    std::atomic<float> inputRms { 0.0f };
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputRms { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
};

// The engine's motion values at the end of a block, before they are published.
struct MotionValues
{
    float limiterGain = 1.0f;
    float sloshPosition = 0.5f;
    float sloshDepth = 0.5f;
    float orbitPhase = 0.0f;
    float sidechainWhoopDrive = 0.0f;
    float sidechainSloshDrive = 0.0f;
};

inline void publish (MotionFeedback& feedback, const MotionValues& v) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    feedback.limiterGain.store (v.limiterGain, relaxed);
    feedback.sloshPosition.store (v.sloshPosition, relaxed);
    feedback.sloshDepth.store (v.sloshDepth, relaxed);
    feedback.orbitPhase.store (v.orbitPhase, relaxed);
    feedback.sidechainWhoopDrive.store (v.sidechainWhoopDrive, relaxed);
    feedback.sidechainSloshDrive.store (v.sidechainSloshDrive, relaxed);
}

} // namespace quelvane
