#pragma once

#include "editor_link.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <optional>
#include <vector>

namespace quelvane
{

// A whole sound as the window can choose it: every parameter's normalised value, in the
// processor's parameter order, and the program or preset it came from.
struct Setting
{
    std::vector<float> values;
    ProgramChoice choice;

    // Bitwise, as a restored value is the very value read before.
    bool sameValues (const Setting& other) const noexcept;
    bool operator== (const Setting& other) const { return sameValues (other) && choice == other.choice; }
    bool operator!= (const Setting& other) const { return ! (*this == other); }
};

// Which of the two settings is heard; the other waits, whole.
struct CompareState
{
    bool bHeard = false;
    Setting other;

    bool operator== (const CompareState& o) const { return bHeard == o.bHeard && other == o.other; }
    bool operator!= (const CompareState& o) const { return ! (*this == o); }
};

// Everything a step can put back.
struct EditSnapshot
{
    Setting heard;
    CompareState compare;
};

// One thing the user did, named as the Undo and Redo buttons say it.
struct EditStep
{
    juce::String name;
    EditSnapshot before, after;
    // The parameters whose gestures made the step, in order, so the next notch of a mouse-wheel run
    // on the same ones (a knob, or a knob with its linked plates) can join it; empty for a step done
    // as a whole, which never merges.
    std::vector<int> mergeParameters;
    double startMs = 0.0, endMs = 0.0;

    // The parameters this step moved: an undo or redo puts back only these, so what the host
    // automated meanwhile stays.
    std::vector<int> changedParameters() const;
    bool changesAnything() const;
};

// The steps to undo and redo. Message thread (its owner locks it against a host restore on
// another thread).
class EditHistory
{
public:
    static constexpr int capacity = 200;
    // A wheel sends one gesture per notch: notches this close together are one step.
    static constexpr double mergeWindowMs = 500.0;

    // A new step forgets what could be redone; the oldest drops past capacity.
    void push (EditStep step);
    void clear();

    bool canUndo() const noexcept { return ! undoable.empty(); }
    bool canRedo() const noexcept { return ! redoable.empty(); }
    juce::String undoName() const { return canUndo() ? undoable.back().name : juce::String(); }
    juce::String redoName() const { return canRedo() ? redoable.back().name : juce::String(); }
    int undoCount() const noexcept { return static_cast<int> (undoable.size()); }
    int redoCount() const noexcept { return static_cast<int> (redoable.size()); }

    // Moves the newest step across and returns it for its owner to apply (its before for an undo,
    // its after for a redo); nothing when there is none.
    std::optional<EditStep> takeUndo();
    std::optional<EditStep> takeRedo();

private:
    std::deque<EditStep> undoable, redoable;
    // Only a step just pushed may take the next notch; an undo in between ends the run.
    bool lastMayMerge = false;
};

} // namespace quelvane
