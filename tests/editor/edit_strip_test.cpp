#include "edit_recorder.h"
#include "editor_test_support.h"
#include "parameter_catalogue.h"
#include "plate_editor.h"
#include "plate_geometry.h"
#include "preset_store.h"
#include "processor_test_support.h"

#include <gtest/gtest.h>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
struct EditStripWindow : WindowInPrivateHome
{
    // A knob drag as a hand makes it: press, move, let go.
    static void dragUp (Knob& knob, float pixels)
    {
        Mouse mouse { knob.slider };
        mouse.down ({ 52.0f, 30.0f });
        mouse.drag ({ 52.0f, 30.0f - pixels });
        mouse.up ({ 52.0f, 30.0f - pixels });
    }

    static juce::ComboBox& programCombo (PlateEditor& editor)
    {
        for (auto* child : editor.presets().getChildren())
            if (auto* c = dynamic_cast<juce::ComboBox*> (child))
                return *c;
        throw std::logic_error ("no combo");
    }

    float metal (int band) { return processor->parameterTree().getParameter (bandParameterId (band, BandField::material))->getValue(); }
};
} // namespace

// A drag is undone and redone from the strip, which greys what it cannot do and names the step.
TEST_F (EditStripWindow, UndoAndRedoAKnobDragFromTheStrip)
{
    auto editor = open();
    auto& strip = editor->editStrip();
    EXPECT_FALSE (strip.undoButton.isEnabled());
    EXPECT_FALSE (strip.redoButton.isEnabled());

    const float before = plainValue (*processor, "mix");
    dragUp (editor->globalKnob (6), 45.0f);
    const float after = plainValue (*processor, "mix");
    ASSERT_GT (after, before + 0.1f);
    strip.refresh();
    EXPECT_TRUE (strip.undoButton.isEnabled());
    EXPECT_EQ (strip.undoButton.getTooltip(), "Undo Mix");

    HostRecorder host (*processor);
    strip.undoButton.triggerClick();
    runMessagesFor (20);
    EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), before);
    // The host records it as it records a knob turn.
    EXPECT_EQ (host.of ("mix").begins, 1);
    EXPECT_EQ (host.of ("mix").ends, 1);
    strip.refresh();
    EXPECT_FALSE (strip.undoButton.isEnabled());
    EXPECT_EQ (strip.redoButton.getTooltip(), "Redo Mix");

    strip.redoButton.triggerClick();
    runMessagesFor (20);
    EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), after);
}

// The keys reach the history from the window's top level, focused or not; with nothing to undo they
// are left to the host.
TEST_F (EditStripWindow, KeysUndoAndRedoWhereverTheyLand)
{
    auto editor = open();
    juce::Component hostWindow; // as a host holds the window: inside a top level of its own
    hostWindow.setSize (editor->getWidth(), editor->getHeight());
    hostWindow.addAndMakeVisible (*editor);
    OnDesktop shown (hostWindow);
    auto* peer = hostWindow.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('z', ctrl, 0)));

    const float before = plainValue (*processor, "mix");
    dragUp (editor->globalKnob (6), 45.0f);
    const float after = plainValue (*processor, "mix");

    const struct
    {
        juce::KeyPress key;
        float expected;
    } presses[] {
        { juce::KeyPress ('z', ctrl, 0), before },
        { juce::KeyPress ('Z', ctrl | shift, 0), after },
        { juce::KeyPress ('z', ctrl, 0), before },
        { juce::KeyPress ('y', ctrl, 0), after },
    };
    for (const auto& p : presses)
    {
        EXPECT_TRUE (peer->handleKeyPress (p.key)) << p.key.getTextDescription();
        EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), p.expected) << p.key.getTextDescription();
    }
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('y', ctrl, 0))); // nothing left to redo
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('x', ctrl, 0)));
}

// Every kind of edit the window makes, through its own widgets, is one step: undone, every
// parameter is back; redone, every parameter is as the edit left it.
TEST_F (EditStripWindow, EachKindOfEditIsOneStep)
{
    auto editor = open();
    auto& edits = processor->edits();
    const auto values = [this] {
        std::vector<float> v;
        for (auto* parameter : processor->getParameters())
            v.push_back (parameter->getValue());
        return v;
    };
    const auto wheel = [] (juce::Slider& slider, int notches) {
        Mouse mouse { slider };
        juce::MouseWheelDetails details {};
        details.deltaY = 0.1f;
        for (int i = 0; i < notches; ++i)
        {
            juce::Thread::sleep (5); // each notch stamped with a time of its own
            slider.mouseWheelMove (mouse.event ({ 52.0f, 30.0f }, 1, {}), details);
        }
    };
    const auto handleCentre = [&editor] (PlateHandle handle) {
        auto& view = editor->plateViewComponent();
        const auto p = view.handlePosition (handle);
        const auto c = plate::handleCentre (view.plateBounds(), p.x, p.y);
        return juce::Point<float> (c.x, c.y);
    };

    const struct
    {
        const char* what;
        std::function<void()> edit;
    } kinds[] {
        { "knob drag", [&] { dragUp (editor->globalKnob (1), 30.0f); } },
        { "wheel run", [&] { wheel (editor->globalKnob (3).slider, 4); } },
        { "typed value",
          [&] {
              juce::Label* box = nullptr;
              for (auto* child : editor->globalKnob (4).slider.getChildren())
                  if (auto* label = dynamic_cast<juce::Label*> (child))
                      box = label;
              ASSERT_NE (box, nullptr);
              box->showEditor();
              ASSERT_NE (box->getCurrentTextEditor(), nullptr);
              box->getCurrentTextEditor()->setText ("25", false);
              box->hideEditor (false); // as Return does
          } },
        { "plate handle drag",
          [&] {
              Mouse mouse { editor->plateViewComponent() };
              const auto from = handleCentre (PlateHandle::Driver);
              mouse.down (from);
              mouse.drag (from + juce::Point<float> (30.0f, 10.0f));
              mouse.drag (from + juce::Point<float> (60.0f, 20.0f));
              mouse.up (from + juce::Point<float> (60.0f, 20.0f));
          } },
        { "divider drag",
          [&] {
              Mouse mouse { editor->divider (1) };
              mouse.down ({ 36.0f, 11.0f });
              mouse.drag ({ 60.0f, 11.0f });
              mouse.up ({ 60.0f, 11.0f });
          } },
        { "plate count", [&] { editor->countSelector().button (1).triggerClick(); } },
        { "metal", [&] { editor->thumbnail (2).materialBox.setSelectedItemIndex (3, juce::sendNotificationSync); } },
        { "mute", [&] { editor->thumbnail (0).muteButton.triggerClick(); } },
        { "solo", [&] { editor->thumbnail (1).soloButton.triggerClick(); } },
        { "linked edit",
          [&] {
              editor->linkSwitch().setToggleState (true, juce::sendNotificationSync);
              dragUp (editor->focusKnob (0), 40.0f);
          } },
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.what);
        const auto before = values();
        const int steps = edits.undoCount();
        kind.edit();
        runMessagesFor (10);
        const auto after = values();
        ASSERT_NE (after, before);
        EXPECT_EQ (edits.undoCount(), steps + 1) << edits.undoName();
        edits.undo();
        EXPECT_EQ (values(), before);
        edits.redo();
        EXPECT_EQ (values(), after);
        juce::Thread::sleep (600); // no merging into the next kind's step
    }
    // The linked edit moved the size of every plate in its one step.
    edits.undo();
    const auto size = [this] (int band) { return processor->parameterTree().getParameter (bandParameterId (band, BandField::size))->getValue(); };
    EXPECT_FLOAT_EQ (size (0), size (3));
}

// An undo or an A/B switch puts every plate's own size back, link switched on or not: nothing of the
// focused plate is copied onto the others meanwhile.
TEST_F (EditStripWindow, UndoAndCompareKeepEachPlatesOwnValueWhileLinked)
{
    auto editor = open();
    auto& edits = processor->edits();
    const auto size = [this] (int band) { return processor->parameterTree().getParameter (bandParameterId (band, BandField::size)); };
    const auto sizes = [&] {
        std::vector<float> v;
        for (int b = 0; b < 4; ++b)
            v.push_back (size (b)->getValue());
        return v;
    };
    for (int b = 0; b < 4; ++b)
        size (b)->setValueNotifyingHost (0.2f + 0.1f * static_cast<float> (b));
    const auto a = sizes();
    edits.switchTo (true); // B starts as a copy of A
    for (int b = 0; b < 4; ++b)
        size (b)->setValueNotifyingHost (0.7f - 0.1f * static_cast<float> (b));
    const auto b = sizes();

    editor->focusBand (3); // the last one set, so a copy from it would stick
    editor->linkSwitch().setToggleState (true, juce::sendNotificationSync);
    edits.switchTo (false);
    EXPECT_EQ (sizes(), a);
    edits.switchTo (true);
    EXPECT_EQ (sizes(), b);

    // A step on the focused plate alone, made while unlinked, undoes to that plate alone.
    editor->linkSwitch().setToggleState (false, juce::sendNotificationSync);
    juce::Thread::sleep (600);
    dragUp (editor->focusKnob (0), 40.0f);
    editor->linkSwitch().setToggleState (true, juce::sendNotificationSync);
    edits.undo();
    EXPECT_EQ (sizes(), b);
    EXPECT_TRUE (edits.canRedo());
}

// Composite actions of the window are one step each.
TEST_F (EditStripWindow, ApplyMetalAndAProgramChoiceAreOneStepEach)
{
    auto editor = open();
    auto& edits = processor->edits();
    float metals[4];
    for (int b = 0; b < 4; ++b)
        metals[b] = metal (b);

    editor->focusBand (1);
    auto* lowMid = processor->parameterTree().getParameter (bandParameterId (1, BandField::material));
    lowMid->beginChangeGesture();
    lowMid->setValueNotifyingHost (1.0f);
    lowMid->endChangeGesture();
    editor->applyMetal().triggerClick();
    runMessagesFor (20);
    for (int b = 0; b < 4; ++b)
        EXPECT_FLOAT_EQ (metal (b), 1.0f) << b;
    EXPECT_EQ (edits.undoName(), "Apply metal");
    edits.undo();
    EXPECT_FLOAT_EQ (metal (0), metals[0]);
    EXPECT_FLOAT_EQ (metal (1), 1.0f); // the step before it is still there
    EXPECT_FLOAT_EQ (metal (2), metals[2]);
    EXPECT_FLOAT_EQ (metal (3), metals[3]);

    const int before = edits.undoCount();
    auto& combo = programCombo (*editor);
    combo.setSelectedId (combo.getItemId (3), juce::sendNotificationSync);
    EXPECT_EQ (edits.undoCount(), before + 1);
    EXPECT_EQ (edits.undoName(), "Program");
    const int chosen = processor->getCurrentProgram();
    edits.undo();
    EXPECT_NE (processor->getCurrentProgram(), chosen);
    EXPECT_FLOAT_EQ (metal (1), 1.0f);
}

// A user preset loaded from the bar is one step that brings back the sound and the bar's choice; a
// state the host restores is none, and forgets the history.
TEST_F (EditStripWindow, APresetFromTheBarIsOneStepAHostRestoreIsNone)
{
    setPlain (*processor, "mix", 0.9f);
    vexo_ui::PresetStore store (*processor, "Quelvane", juce::File());
    ASSERT_TRUE (store.saveUserPreset ("Wide", false).wasOk());
    setPlain (*processor, "mix", 0.2f);
    juce::MemoryBlock hostState;
    processor->getStateInformation (hostState);

    auto editor = open();
    auto& combo = programCombo (*editor);
    bool picked = false;
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == "Wide")
        {
            combo.setSelectedId (combo.getItemId (i), juce::sendNotificationSync);
            picked = true;
        }
    ASSERT_TRUE (picked);
    EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), 0.9f);
    auto& edits = processor->edits();
    EXPECT_EQ (edits.undoCount(), 1);
    EXPECT_EQ (edits.undoName(), "Preset");
    edits.undo();
    EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), 0.2f);
    EXPECT_EQ (processor->programChoice().userPreset, "");
    edits.redo();
    EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), 0.9f);
    EXPECT_EQ (processor->programChoice().userPreset, "Wide");

    processor->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    EXPECT_FALSE (edits.canUndo());
    EXPECT_FALSE (edits.canRedo());
}

// A and B from the strip: the one heard lit, the copy named by direction, and the history kept by
// the processor when the window closes and opens again.
TEST_F (EditStripWindow, CompareAndTheHistoryOutliveTheWindow)
{
    {
        auto editor = open();
        auto& strip = editor->editStrip();
        EXPECT_TRUE (strip.aButton.getToggleState());
        EXPECT_EQ (strip.copyButton.getButtonText(), "Copy A to B");

        dragUp (editor->globalKnob (6), 45.0f); // A's mix
        const float aMix = plainValue (*processor, "mix");
        strip.bButton.triggerClick();
        runMessagesFor (20);
        strip.refresh();
        EXPECT_TRUE (strip.bButton.getToggleState());
        EXPECT_FALSE (strip.aButton.getToggleState());
        EXPECT_EQ (strip.copyButton.getButtonText(), "Copy B to A");
        EXPECT_NE (plainValue (*processor, "mix"), aMix); // B still holds what A was before the drag

        strip.aButton.triggerClick();
        runMessagesFor (20);
        EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), aMix);
    }
    auto reopened = open();
    auto& strip = reopened->editStrip();
    EXPECT_TRUE (strip.undoButton.isEnabled());
    EXPECT_TRUE (strip.aButton.getToggleState());
    const float heard = plainValue (*processor, "mix");
    strip.undoButton.triggerClick(); // the switch back to A
    runMessagesFor (20);
    EXPECT_TRUE (processor->edits().bHeard());
    EXPECT_NE (plainValue (*processor, "mix"), heard);
}
