#pragma once

#include "ab_compare.h"
#include "edit_history.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace quelvane
{

// What the user did in the window, as steps to undo and redo, and the two settings A and B.
// A step is a run of change gestures on the message thread, or an explicit step the window opens
// around a composite action; what a host does (automation, values set without a gesture, a program
// change, a state restore) is no step. Undo, redo and the A/B actions reach the host as edits: one
// change gesture per parameter they move.
class EditRecorder : public juce::ChangeBroadcaster, private juce::AudioProcessorParameter::Listener
{
public:
    struct ChoiceAccess
    {
        std::function<ProgramChoice()> read;
        std::function<void (const ProgramChoice&)> write;
    };

    EditRecorder (juce::AudioProcessor& processor, ChoiceAccess choice);
    ~EditRecorder() override;

    // The window's side; message thread. A change message follows every change to what these say.
    bool canUndo() const;
    bool canRedo() const;
    juce::String undoName() const; // "Mix", "Apply metal": the button says "Undo " and this
    juce::String redoName() const;
    void undo();
    void redo();
    int undoCount() const;
    int redoCount() const;

    // Everything between the outermost begin and its end is one step with this name, whatever
    // gestures it holds. Nested steps fold into the outermost.
    void beginStep (const juce::String& name);
    void endStep();

    bool bHeard() const;
    // Keeps what is heard as its letter's setting and brings in the other; one step.
    void switchTo (bool b);
    // The setting not heard becomes a copy of the heard one; one step, which moves no parameter.
    void copyHeardToOther();
    juce::String copyName() const; // "Copy A to B" or "Copy B to A"
    CompareState compareState() const;

    // While an undo, a redo or an A/B switch puts values back: the window then copies nothing onto
    // linked plates, as the step or setting holds every plate's own value.
    bool isApplying() const noexcept { return applying; }

    // Counts every change to the history and the A/B state, for a window that polls.
    int revision() const noexcept { return changes.load(); }

    // The processor's side. A host program change is no step (when the window chooses a program it
    // does so inside a step of its own, which records it).
    class ScopedHostChange
    {
    public:
        explicit ScopedHostChange (EditRecorder& r) : recorder (r) { ++recorder.hostChanges; }
        ~ScopedHostChange() { --recorder.hostChanges; }

    private:
        EditRecorder& recorder;
        JUCE_DECLARE_NON_COPYABLE (ScopedHostChange)
    };

    // A state applied by the window inside a step (a preset the bar loads) is part of that step and
    // leaves A/B as it is; any other restore is the host's: it forgets the history and takes the
    // waiting setting from the state, or a copy of the restored one when it has none. Any thread;
    // call it after the state is in place, with the state's compare element or null.
    void stateRestored (const juce::XmlElement* compareElement, const ProgramChoice& restoredChoice, int programCount);
    // For a state being saved; any thread.
    std::unique_ptr<juce::XmlElement> compareElement() const;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    bool restoringInsideStep() const;
    void openGroup();
    void closeGroup();
    Setting captureSetting() const;
    EditSnapshot capture() const;
    // Undoes (back) or redoes the step at the top of its list.
    void replay (bool back);
    void apply (const EditSnapshot& target, const std::vector<int>& parameters, bool choiceChanged, bool compareChanged);
    void applyValues (const std::vector<float>& values, const std::vector<int>& parameters);
    void changed();

    juce::AudioProcessor& processor;
    const ChoiceAccess choice;

    // Guards the history and the A/B state against a host saving or restoring on another thread.
    juce::CriticalSection lock;
    EditHistory history;
    CompareState compare;
    int generation = 0; // a host restore starts a new one; a step begun before it is dropped

    // The step being gathered: message thread only.
    int gestureDepth = 0;
    std::atomic<int> stepDepth { 0 };
    std::atomic<int> hostChanges { 0 };
    bool applying = false;
    juce::String stepName;
    EditSnapshot stepBefore;
    int stepGeneration = 0;
    std::vector<int> gestured; // each parameter once, in the order its first gesture came
    double stepStartMs = 0.0;

    std::atomic<int> changes { 0 };

    JUCE_DECLARE_NON_COPYABLE (EditRecorder)
};

class ScopedEditStep
{
public:
    ScopedEditStep (EditRecorder& r, const juce::String& name) : recorder (r) { recorder.beginStep (name); }
    ~ScopedEditStep() { recorder.endStep(); }

private:
    EditRecorder& recorder;
    JUCE_DECLARE_NON_COPYABLE (ScopedEditStep)
};

} // namespace quelvane
