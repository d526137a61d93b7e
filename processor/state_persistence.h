#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quelvane
{

// Old states carry the retired decay slope, which Air replaced: converts it (an existing Air wins) and
// removes it.
void convertRetiredDecaySlope (juce::ValueTree& state);

constexpr int maxStateBytes = 1 << 20;

// The user preset the sound was chosen from, and whether a parameter moved since a program, a
// preset or a state was applied: the story the preset bar tells, kept here and in the saved state
// so that a reopened window and a restored session tell the same one. The name is message-thread
// data (or the host's state thread's, under the lock); the audio thread only ever marks an edit,
// when a host automates a parameter there.
class PresetChoice : private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit PresetChoice (juce::AudioProcessorValueTreeState& parameters);
    ~PresetChoice() override;

    juce::String userPreset() const; // empty: a program or nothing
    bool modified() const noexcept { return edited.load(); }

    // After a program, a preset or a state was applied, whose own parameter changes are no edits.
    void set (const juce::String& userPresetName, bool modifiedSince);
    void clearModified() noexcept { edited.store (false); }
    // The chosen preset's new name, or none when it was deleted; the sound stays what it is.
    void rename (const juce::String& userPresetName);

private:
    void parameterChanged (const juce::String&, float) override { edited.store (true); }

    juce::AudioProcessorValueTreeState& parameters;
    juce::CriticalSection lock;
    juce::String name;
    std::atomic<bool> edited { false };

    JUCE_DECLARE_NON_COPYABLE (PresetChoice)
};

} // namespace quelvane
