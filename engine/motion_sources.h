#pragma once

#include "engine_settings.h"
#include "glide.h"

#include <cmath>

namespace quelvane
{

// The engine-level control sources of the plate motions: the sidechain level follower, the bloom
// that holds the sidechain's bend back while the main input is still coming in, and the MIDI bend
// and mod-wheel glides. Peaks are gathered per sample; everything else runs once per control tick.
class MotionSources
{
public:
    // Coefficients for the rate; every follower, glide and switch back to rest.
    void prepare (double sampleRate) noexcept;

    // Sidechain and MIDI switches, amounts and the coefficients of the follow setting.
    void setSettings (const EngineSettings& settings) noexcept;

    // Bend -1..1 and mod wheel 0..1 (non-finite gives 0); both glide at 20 ms.
    void setMidiTargets (float pitchBend, float modWheel) noexcept;

    // Per sample: the mono main input before drive, and the mono sidechain while it is active.
    void followMain (float mono) noexcept { followPeak (mainPeak, mono); }
    void followSidechain (float mono) noexcept { followPeak (sidechainPeak, mono); }

    // Control tick: follower, bloom, glides, then the modulation both banks receive.
    void tick (bool sidechainActive) noexcept;

    float pitchMod() const noexcept { return pitch; }
    float sloshMod() const noexcept { return sloshAmount; }
    float sidechainEnvelope() const noexcept { return scEnv; }
    float bloomFactor() const noexcept { return bloom; }
    float sidechainWhoopDrive() const noexcept { return whoopDrive; }
    float sidechainSloshDrive() const noexcept { return sloshDrive; }
    float smoothedBend() const noexcept { return bend.current; }
    float smoothedModWheel() const noexcept { return mod.current; }

private:
    // A broken sample counts as 0: NaN fails the comparison, infinity the finite bound.
    static void followPeak (float& peak, float x) noexcept
    {
        const float m = std::fabs (x);
        if (m > peak && m <= 3.4028235e38f)
            peak = m;
    }

    struct Glide
    {
        float current = 0.0f, target = 0.0f;
        void advance (float coefficient) noexcept { current = glideStep (current, target, coefficient); }
    };

    double rate = 48000.0;

    float sidechainPeak = 0.0f;
    float mainPeak = 0.0f;

    float scEnv = 0.0f;
    float scAttack = 0.0f, scRelease = 0.0f;

    float fastEnv = 0.0f, slowEnv = 0.0f;
    float envAttack = 0.0f, fastRelease = 0.0f, slowRelease = 0.0f;
    float bloom = 1.0f;

    Glide bend, mod;
    float midiGlide = 0.0f;

    float scWhoop = 0.0f, scSlosh = 0.0f, scBloom = 0.0f, scFollow = 0.5f;
    bool midiOn = false;

    float pitch = 0.0f, sloshAmount = 0.0f;
    float whoopDrive = 0.0f, sloshDrive = 0.0f;
};

} // namespace quelvane
