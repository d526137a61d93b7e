#pragma once

#include "edit_recorder.h"
#include "editor_link.h"
#include "engine_settings_reader.h"
#include "factory_programs.h"
#include "midi_controllers.h"
#include "motion_feedback.h"
#include "plate_engine.h"
#include "spectrum_tap.h"
#include "state_persistence.h"
#include "update_checker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quelvane
{

class QuelvaneProcessor final : public juce::AudioProcessor, public EditorLink
{
public:
    static constexpr int programCount = factoryProgramCount;
    static constexpr double tailLengthSeconds = 109.02115269756446;

    QuelvaneProcessor();
    // Only code can point the update check elsewhere, so nothing on a user's machine can redirect it.
    explicit QuelvaneProcessor (const juce::URL& updateEndpoint);
    ~QuelvaneProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    const juce::String getName() const override { return "Quelvane"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return tailLengthSeconds; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return programCount; }
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    EngineSettings readEngineSettings() const noexcept { return settingsReader.read(); }

    // What the window sees.
    juce::AudioProcessor& audioProcessor() noexcept override { return *this; }
    juce::AudioProcessorValueTreeState& parameterTree() noexcept override { return parameters; }
    const MotionFeedback& motionFeedback() const noexcept override { return motion; }
    bool takeSpectrum (float* left, float* right) noexcept override { return spectrum.take (left, right); }
    double displaySampleRate() const noexcept override { return sampleRateShown.load (std::memory_order_relaxed); }
    bool sidechainConnected() const override;
    ProgramChoice programChoice() const override;
    void chooseProgram (int index) override;
    // The preset bar loaded or saved this user preset (empty: the program it chose). Message thread.
    void chooseUserPreset (const juce::String& name) override;
    void renameUserPreset (const juce::String& name) override;
    juce::var windowSetting (const juce::Identifier& name) const override;
    void storeWindowSetting (const juce::Identifier& name, const juce::var& value) override;
    UpdateChecker& updateChecker() noexcept override { return updates; }

    // Puts back a choice read before, as a restored session or an undone step does.
    void restoreProgramChoice (const ProgramChoice&);

    // The audio side of what the window shows, for tools and tests that stand in for the audio thread.
    MotionFeedback& publishedMotion() noexcept { return motion; }
    SpectrumTap& publishedSpectrum() noexcept { return spectrum; }
    void publishSampleRate (double rate) noexcept { sampleRateShown.store (rate); }

    PlateEngine& plateEngine() noexcept { return engine; }

    // The window's undo and redo, and its two settings A and B. Belongs to the instance, so it
    // outlives a closed window; a host restore forgets it.
    EditRecorder& edits() noexcept override { return editRecorder; }

private:
    static BusesProperties busLayout();

    juce::AudioProcessorValueTreeState parameters;
    PlateEngine engine;
    UpdateChecker updates;
    // Guards the tree's state and the program choice together, against a host saving or restoring
    // on another thread.
    juce::CriticalSection stateLock;
    std::atomic<int> currentProgram { 0 };
    std::atomic<bool> programSelected { true };
    PresetChoice presetChoice { parameters };
    EditRecorder editRecorder { *this, { [this] { return programChoice(); }, [this] (const ProgramChoice& choice) { restoreProgramChoice (choice); } } };

    // Written by the audio thread once per block, read by the window without a lock.
    MotionFeedback motion;
    SpectrumTap spectrum;
    std::atomic<double> sampleRateShown { 44100.0 };

    EngineSettingsReader settingsReader { parameters };
    MidiControllerState midiControllers;
    // Values a host sets between prepare and the first block are heard from its first sample.
    std::atomic<bool> firstBlockAfterPrepare { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvaneProcessor)
};

} // namespace quelvane
