#pragma once

#include "engine_settings.h"
#include "parameter_catalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quelvane
{

// Turns the parameter tree into one EngineSettings per block. The raw-value pointers and the
// defaults are looked up once, so the audio thread does no string lookups.
class EngineSettingsReader
{
public:
    explicit EngineSettingsReader (juce::AudioProcessorValueTreeState& parameters);

    EngineSettings read() const noexcept;

private:
    struct Source
    {
        std::atomic<float>* raw = nullptr;
        float fallback = 0.0f;

        float get() const noexcept
        {
            const float v = raw->load (std::memory_order_relaxed);
            return std::isfinite (v) ? v : fallback;
        }
    };

    struct BandSources
    {
        Source fields[bandFieldCount];

        float operator[] (BandField field) const noexcept { return fields[static_cast<int> (field)].get(); }
    };

    Source mix, decay, air, xover[3], inGain, tilt, predelay, wetLoCut, sloshRate, orbitRate, plates;
    Source scOn, scWhoop, scSlosh, scFollow, scBloom, midiOn;
    BandSources bands[maxBands];
};

} // namespace quelvane
