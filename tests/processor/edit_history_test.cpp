/*
 * Tests the undo history in two layers: EditHistory on its own, fed hand-made EditSteps on a
 * three-value model, and the recording the processor's edits object makes from parameter gestures,
 * scoped steps, program choices and state loads. The model tests cover the capacity and which
 * steps it drops, redo being lost on a new push, and the merging of steps on the same parameters
 * within a time window. They also check that a merged run ending where it began leaves no step,
 * and which parameters a step reports. The recording tests check that each window edit is one
 * undoable step, that host changes survive undo and make no step, that a host restore clears the
 * history, and that undo, redo and A/B actions reach the host as gestures.
 */
#include "edit_history.h"
#include "edit_recorder.h"
#include "parameter_catalogue.h"
#include "processor_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
// A step on a three-parameter model that moves one parameter to a value of its own.
EditStep stepOn (int parameter, float to, double startMs, std::optional<std::vector<int>> mergeParameters = {})
{
    // Before is all zeros and after differs only at parameter; the step lasts 20 ms from startMs.
    // A missing mergeParameters means only parameter, while an explicit empty vector gives a step
    // that merges with nothing.
    EditStep step;
    step.name = "P" + juce::String (parameter);
    step.before.heard.values = { 0.0f, 0.0f, 0.0f };
    step.after.heard.values = step.before.heard.values;
    step.after.heard.values[static_cast<size_t> (parameter)] = to;
    step.mergeParameters = mergeParameters.value_or (std::vector<int> { parameter });
    step.startMs = startMs;
    step.endMs = startMs + 20.0;
    return step;
}

juce::RangedAudioParameter& parameter (QuelvaneProcessor& processor, const juce::String& id)
{
    return *processor.parameterTree().getParameter (id);
}

// What a control does with a drag: one gesture around the moves.
void gesture (QuelvaneProcessor& processor, const juce::String& id, float plain)
{
    // Begin, one value set from the plain value through the parameter's own range, end: one
    // gesture for each call.
    auto& p = parameter (processor, id);
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.convertTo0to1 (plain));
    p.endChangeGesture();
}

} // namespace

TEST (EditHistoryModel, KeepsTheNewestStepsUpToItsCapacity)
{
    EditHistory history;
    for (int i = 0; i < EditHistory::capacity + 50; ++i)
    {
        // An empty merge set and 1000 ms gaps keep every step separate; each is named by its
        // index.
        auto step = stepOn (i % 3, static_cast<float> (i + 1), i * 1000.0, std::vector<int> {});
        step.name = juce::String (i);
        history.push (std::move (step));
    }
    ASSERT_EQ (history.undoCount(), EditHistory::capacity);
    EXPECT_GE (EditHistory::capacity, 100);
    // The 50 oldest steps are gone, so the newest is named capacity + 49 and the oldest kept is
    // 50.
    EXPECT_EQ (history.undoName(), juce::String (EditHistory::capacity + 49));

    juce::String oldest;
    // Each step taken moves to redo, so redo ends holding all capacity steps.
    while (auto step = history.takeUndo())
        oldest = step->name;
    EXPECT_EQ (oldest, "50");
    EXPECT_EQ (history.redoCount(), EditHistory::capacity);
}

TEST (EditHistoryModel, ANewStepForgetsWhatCouldBeRedone)
{
    EditHistory history;
    history.push (stepOn (0, 0.5f, 0.0));
    history.push (stepOn (1, 0.5f, 1000.0));
    ASSERT_TRUE (history.takeUndo());
    ASSERT_TRUE (history.canRedo());
    EXPECT_EQ (history.redoName(), "P1");

    // Pushing after an undo drops the redo, leaving P0 and P2.
    history.push (stepOn (2, 0.5f, 2000.0));
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.undoCount(), 2);
    EXPECT_EQ (history.undoName(), "P2");
}

TEST (EditHistoryModel, WheelRunsMergeWithinTheWindowOnly)
{
    using Set = std::vector<int>;
    struct Case
    {
        const char* what;
        Set first, second; // the parameters whose gestures made each step
        double gapMs; // from the first step's end to the second's start
        bool undoBetween;
        int steps;
    };
    // A step merges only with the step just pushed when both have the same non-empty parameter set
    // and the gap is at most mergeWindowMs, inclusive at the edge; a subset, an empty set or an
    // undo and redo in between keeps them apart.
    const Case cases[] = {
        { "next notch soon after", { 0 }, { 0 }, 100.0, false, 1 },
        { "next notch at the window's edge", { 0 }, { 0 }, EditHistory::mergeWindowMs, false, 1 },
        { "next notch after the window", { 0 }, { 0 }, EditHistory::mergeWindowMs + 1.0, false, 2 },
        { "another parameter", { 0 }, { 1 }, 100.0, false, 2 },
        { "a knob with its linked plates", { 0, 1, 2 }, { 0, 1, 2 }, 100.0, false, 1 },
        { "the knob alone after its linked run", { 0, 1, 2 }, { 0 }, 100.0, false, 2 },
        { "steps done as a whole", {}, {}, 100.0, false, 2 },
        { "an undo and redo between", { 0 }, { 0 }, 100.0, true, 2 },
    };
    for (const auto& c : cases)
    {
        EditHistory history;
        auto first = stepOn (0, 0.25f, 0.0, c.first);
        history.push (first);
        if (c.undoBetween)
        {
            history.takeUndo();
            history.takeRedo();
        }
        auto second = stepOn (0, 0.5f, first.endMs + c.gapMs, c.second);
        // Chaining before to the first step's after is what lets a merged step run from 0 to 0.5.
        second.before = first.after;
        history.push (second);
        EXPECT_EQ (history.undoCount(), c.steps) << c.what;
        if (c.steps == 1)
        {
            // The merged step undoes the whole run.
            const auto merged = history.takeUndo();
            EXPECT_FLOAT_EQ (merged->before.heard.values[0], 0.0f) << c.what;
            EXPECT_FLOAT_EQ (merged->after.heard.values[0], 0.5f) << c.what;
        }
    }
}

TEST (EditHistoryModel, ARunBackToWhereItBeganLeavesNoStep)
{
    EditHistory history;
    auto up = stepOn (0, 0.25f, 0.0);
    history.push (up);
    // Up 0 to 0.25, then back to 0 within the window: the merged step changes nothing and is
    // dropped, so nothing is left to undo.
    auto down = stepOn (0, 0.0f, up.endMs + 50.0);
    down.before = up.after;
    history.push (down);
    EXPECT_FALSE (history.canUndo());
}

TEST (EditHistoryModel, AStepNamesOnlyTheParametersItMoved)
{
    EditStep step;
    step.before.heard.values = { 0.1f, 0.2f, 0.3f, 0.4f };
    step.after.heard.values = { 0.1f, 0.7f, 0.3f, 0.9f };
    // Indices whose value differs between before and after: 0.2 to 0.7 and 0.4 to 0.9.
    EXPECT_EQ (step.changedParameters(), (std::vector<int> { 1, 3 }));
    EXPECT_TRUE (step.changesAnything());

    step.after.heard.values = { 0.1f, 0.2f, 0.3f, 0.4f };
    EXPECT_FALSE (step.changesAnything());
    // A change only in the program choice's modified flag counts as a change, though it names no
    // parameter.
    step.after.heard.choice.modified = true;
    EXPECT_TRUE (step.changesAnything());
    EXPECT_TRUE (step.changedParameters().empty());
}

// Each kind of thing the window does is one step: undo puts back everything it moved, and redo
// brings it again.
TEST (EditRecording, EachKindOfEditIsOneStep)
{
    // The size parameter of every band, moved together by a linked edit.
    const auto sizeIds = [] {
        std::vector<juce::String> ids;
        for (int b = 0; b < bandCount; ++b)
            ids.push_back (bandParameterId (b, BandField::size));
        return ids;
    }();

    struct Case
    {
        const char* what;
        juce::String name;
        std::function<void (QuelvaneProcessor&)> act;
    };
    // Expected names: a gesture step takes the parameter's name (Mix, Decay, or band 0's size row
    // for linked edits), and a ScopedEditStep takes the name given to it.
    const std::vector<Case> cases {
        { "a knob drag", "Mix", [] (QuelvaneProcessor& p) {
             auto& mix = parameter (p, "mix");
             mix.beginChangeGesture();
             for (float v : { 0.4f, 0.5f, 0.6f })
                 mix.setValueNotifyingHost (v);
             mix.endChangeGesture();
         } },
        { "a mouse-wheel run", "Decay", [] (QuelvaneProcessor& p) {
             // Three separate gestures in quick succession, merged into one Decay step by the
             // window rule.
             for (float v : { 4.0f, 5.0f, 6.0f })
                 gesture (p, "decay", v);
         } },
        { "a linked edit: nested gestures", bandParameter (0, BandField::size).row().name, [sizeIds] (QuelvaneProcessor& p) {
             for (const auto& id : sizeIds)
                 parameter (p, id).beginChangeGesture();
             for (const auto& id : sizeIds)
                 parameter (p, id).setValueNotifyingHost (0.8f);
             for (const auto& id : sizeIds)
                 parameter (p, id).endChangeGesture();
         } },
        { "a mouse-wheel run on a linked knob", bandParameter (0, BandField::size).row().name, [sizeIds] (QuelvaneProcessor& p) {
             for (float v : { 0.6f, 0.7f, 0.8f })
             {
                 auto& focused = parameter (p, sizeIds[0]);
                 focused.beginChangeGesture();
                 focused.setValueNotifyingHost (v);
                 for (size_t b = 1; b < sizeIds.size(); ++b)
                     gesture (p, sizeIds[b], parameter (p, sizeIds[b]).convertFrom0to1 (v));
                 focused.endChangeGesture();
             }
         } },
        { "apply metal: a step around several gestures", "Apply metal", [] (QuelvaneProcessor& p) {
             const ScopedEditStep step (p.edits(), "Apply metal");
             for (int b = 0; b < bandCount; ++b)
                 gesture (p, bandParameterId (b, BandField::material), 3.0f);
         } },
        { "a program chosen in the bar", "Program", [] (QuelvaneProcessor& p) {
             const ScopedEditStep step (p.edits(), "Program");
             p.chooseProgram (7);
         } },
        { "a user preset loaded in the bar", "Preset", [] (QuelvaneProcessor& p) {
             QuelvaneProcessor source;
             source.setCurrentProgram (12);
             setPlain (source, "mix", 0.9f);
             const auto block = stateOf (source);
             // A state loaded inside a ScopedEditStep is recorded, unlike the host restores
             // further down, which make no step.
             const ScopedEditStep step (p.edits(), "Preset");
             load (p, block);
             p.chooseUserPreset ("Mine");
         } },
    };

    for (const auto& c : cases)
    {
        QuelvaneProcessor processor;
        // Starting at program 2 makes choosing program 7 or loading the preset change the program
        // choice.
        processor.setCurrentProgram (2);
        auto& edits = processor.edits();
        const auto before = allValues (processor);
        const auto choiceBefore = processor.programChoice();
        const auto compareBefore = edits.compareState();

        c.act (processor);
        const auto after = allValues (processor);
        const auto choiceAfter = processor.programChoice();
        ASSERT_NE (after, before) << c.what;
        ASSERT_EQ (edits.undoCount(), 1) << c.what;
        EXPECT_EQ (edits.undoName(), c.name) << c.what;
        // Recording an edit leaves the A/B compare state untouched.
        EXPECT_EQ (edits.compareState(), compareBefore) << c.what;

        edits.undo();
        EXPECT_EQ (allValues (processor), before) << c.what;
        EXPECT_EQ (processor.programChoice(), choiceBefore) << c.what;
        EXPECT_FALSE (edits.canUndo()) << c.what;
        EXPECT_EQ (edits.redoName(), c.name) << c.what;

        edits.redo();
        EXPECT_EQ (allValues (processor), after) << c.what;
        EXPECT_EQ (processor.programChoice(), choiceAfter) << c.what;
        EXPECT_EQ (edits.undoCount(), 1) << c.what;
    }
}

TEST (EditRecording, UndoKeepsWhatTheHostMovedMeanwhile)
{
    QuelvaneProcessor processor;
    gesture (processor, "mix", 0.8f);
    gesture (processor, "band1Material", 2.0f);
    // Host changes with no gesture between the window's two steps; undo must not wind them back.
    setPlain (processor, "decay", 7.0f); // automation
    setPlain (processor, "band2Level", 0.3f);

    auto& edits = processor.edits();
    edits.undo();
    edits.undo();
    // Both window steps undone: Mix and band1Material return to their values before the gestures,
    // while Decay and band2Level keep the host's values.
    EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 0.35f);
    EXPECT_FLOAT_EQ (plainValue (processor, "band1Material"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "decay"), 7.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "band2Level"), 0.3f);

    edits.redo();
    EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 0.8f);
    EXPECT_FLOAT_EQ (plainValue (processor, "decay"), 7.0f);
}

TEST (EditRecording, WhatTheHostDoesIsNoStep)
{
    struct Case
    {
        const char* what;
        std::function<void (QuelvaneProcessor&)> act;
    };
    const std::vector<Case> cases {
        { "automation", [] (QuelvaneProcessor& p) { setPlain (p, "mix", 0.9f); } },
        { "a value set directly", [] (QuelvaneProcessor& p) { parameter (p, "decay").setValue (0.9f); } },
        { "gestures on another thread", [] (QuelvaneProcessor& p) {
             // A gesture made on another thread is treated as the host's and is not recorded.
             std::thread other ([&p] { gesture (p, "mix", 0.9f); });
             other.join();
         } },
        { "a host program change", [] (QuelvaneProcessor& p) { p.setCurrentProgram (6); } },
        { "a host state restore", [] (QuelvaneProcessor& p) {
             QuelvaneProcessor source;
             setPlain (source, "mix", 0.1f);
             load (p, stateOf (source));
         } },
    };
    for (const auto& c : cases)
    {
        QuelvaneProcessor processor;
        const auto before = allValues (processor);
        c.act (processor);
        EXPECT_NE (allValues (processor), before) << c.what;
        EXPECT_FALSE (processor.edits().canUndo()) << c.what;
        // The window's next gesture is a step of its own, not one with the host's change in it.
        const auto hostMade = allValues (processor);
        gesture (processor, "air", 0.123f);
        EXPECT_EQ (processor.edits().undoCount(), 1) << c.what;
        processor.edits().undo();
        EXPECT_EQ (allValues (processor), hostMade) << c.what;
    }
}

TEST (EditRecording, AHostRestoreForgetsTheHistory)
{
    QuelvaneProcessor processor;
    const auto block = stateOf (processor);
    gesture (processor, "mix", 0.8f);
    gesture (processor, "decay", 8.0f);
    processor.edits().undo();
    ASSERT_TRUE (processor.edits().canUndo());
    ASSERT_TRUE (processor.edits().canRedo());
    // The revision must grow with the restore, so it is read before the load.
    const int revision = processor.edits().revision();

    load (processor, block);
    EXPECT_FALSE (processor.edits().canUndo());
    EXPECT_FALSE (processor.edits().canRedo());
    EXPECT_GT (processor.edits().revision(), revision);

    // From a host thread too.
    gesture (processor, "mix", 0.7f);
    // A load run on a thread other than the one the processor was made on clears the history as
    // well.
    std::thread host ([&] { load (processor, block); });
    host.join();
    EXPECT_FALSE (processor.edits().canUndo());
}

// Undo, redo and the A/B actions reach the host as a knob turn does: one gesture per parameter,
// each around its value change, and nothing of their own recorded.
TEST (EditRecording, UndoRedoAndCompareReachTheHostAsGestures)
{
    struct Event
    {
        // The listener's callbacks in the order they arrive, each with its parameter index.
        char kind; // b(egin), c(hanged), e(nd)
        int index;
        bool operator== (const Event& o) const { return kind == o.kind && index == o.index; }
    };
    struct Host : juce::AudioProcessorListener
    {
        std::vector<Event> events;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'c', index }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index }); }
    };
    // Expected events: begin, changed, end for each index, in the order given.
    const auto gestures = [] (std::vector<int> indices) {
        std::vector<Event> events;
        for (int i : indices)
            events.insert (events.end(), { { 'b', i }, { 'c', i }, { 'e', i } });
        return events;
    };

    QuelvaneProcessor processor;
    auto& edits = processor.edits();
    const int mix = parameter (processor, "mix").getParameterIndex();
    const int decay = parameter (processor, "decay").getParameterIndex();
    {
        // The scoped step makes both gestures one step, so a single undo moves Mix and Decay.
        const ScopedEditStep step (edits, "Two");
        gesture (processor, "mix", 0.8f);
        gesture (processor, "decay", 8.0f);
    }

    Host host;
    processor.addListener (&host);
    edits.undo();
    // The undo reports each moved parameter as a whole gesture, Mix first, then Decay.
    EXPECT_EQ (host.events, gestures ({ mix, decay }));
    host.events.clear();
    edits.redo();
    EXPECT_EQ (host.events, gestures ({ mix, decay }));

    // B is the setting before the step: the switch moves the same two back.
    host.events.clear();
    // B has waited since construction as the starting values, so the switch moves the same two
    // parameters back.
    edits.switchTo (true);
    EXPECT_EQ (host.events, gestures ({ mix, decay }));
    host.events.clear();
    // A copy changes only the waiting setting, so the host hears nothing.
    edits.copyHeardToOther();
    EXPECT_TRUE (host.events.empty());
    processor.removeListener (&host);

    // The scoped step, the switch and the copy; undo and redo added nothing.
    EXPECT_EQ (edits.undoCount(), 3);
}
