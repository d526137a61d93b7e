#pragma once

#include "motion_feedback.h"
#include "spectrum_tap.h"
#include "update_checker.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvane
{

class EditRecorder;

// What the preset bar shows and a restored session brings back: the factory program or user preset
// last chosen, and whether the sound was edited since.
struct ProgramChoice
{
    int program = 0;
    bool programSelected = true; // false once a user preset, or a state without a program, took over
    juce::String userPreset; // empty: a program or nothing
    bool modified = false;

    bool operator== (const ProgramChoice& other) const
    {
        return program == other.program && programSelected == other.programSelected && userPreset == other.userPreset
               && modified == other.modified;
    }
    bool operator!= (const ProgramChoice& other) const { return ! (*this == other); }
};

// All the window may see of the processor and ask of it. It edits parameters only through attachments
// on the tree and reads only what the audio thread publishes for display: the engine is out of reach.
class EditorLink
{
public:
    virtual ~EditorLink() = default;

    virtual juce::AudioProcessor& audioProcessor() noexcept = 0;
    virtual juce::AudioProcessorValueTreeState& parameterTree() noexcept = 0;

    // Published by the audio thread once per block; read without a lock.
    virtual const MotionFeedback& motionFeedback() const noexcept = 0;
    // The newest output frame for the analyzer, if one came since the last take
    // (SpectrumTap::frameSize samples a channel).
    virtual bool takeSpectrum (float* left, float* right) noexcept = 0;
    virtual double displaySampleRate() const noexcept = 0;
    // Whether the host gave the sidechain bus any channels.
    virtual bool sidechainConnected() const = 0;

    virtual ProgramChoice programChoice() const = 0;
    // What the preset bar chose; a program's own parameter changes are no edits.
    virtual void chooseProgram (int index) = 0;
    virtual void chooseUserPreset (const juce::String& name) = 0;
    // The chosen preset's new name, or none when it was deleted; the sound stays what it is.
    virtual void renameUserPreset (const juce::String& name) = 0;

    // The instance's own window settings, kept in its state; each call takes the state lock, as the
    // host may save or restore the state on another thread meanwhile.
    virtual juce::var windowSetting (const juce::Identifier& name) const = 0;
    virtual void storeWindowSetting (const juce::Identifier& name, const juce::var& value) = 0;

    virtual UpdateChecker& updateChecker() noexcept = 0;

    // What the window did, to undo and redo, and its two settings A and B.
    virtual EditRecorder& edits() noexcept = 0;
};

} // namespace quelvane
