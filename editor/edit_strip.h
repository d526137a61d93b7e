#pragma once

#include "edit_recorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvane
{

// Under the sidechain card: undo and redo of what was done in the window, and A/B compare (the
// setting heard lit, and a copy of it onto the other).
class EditStrip : public juce::Component, private juce::ChangeListener
{
public:
    explicit EditStrip (EditRecorder&);
    ~EditStrip() override;

    void resized() override;
    void lookAndFeelChanged() override;

    // Follows the history and the A/B state; does nothing while neither changed.
    void refresh();

    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" };
    juce::TextButton aButton { "A" }, bButton { "B" }, copyButton;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }

    EditRecorder& recorder;
    int shownRevision = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditStrip)
};

} // namespace quelvane
