/*
 * Shows undo, redo and the A/B compare buttons for an EditRecorder: each button forwards its click
 * to the recorder, and refresh reads the recorder's state back into enabled flags, tooltips,
 * toggle states and the copy button's text. The constructor registers as a change listener and the
 * destructor unregisters, so the recorder must outlive the strip. Colours follow the theme when
 * the look and feel changes.
 */
#include "edit_strip.h"

#include "editor_layout.h"
#include "layout_bounds.h"
#include "vexo_look_and_feel.h"

namespace quelvane
{

EditStrip::EditStrip (EditRecorder& r) : recorder (r)
{
    undoButton.setComponentID ("undoButton");
    redoButton.setComponentID ("redoButton");
    aButton.setComponentID ("compareA");
    bButton.setComponentID ("compareB");
    copyButton.setComponentID ("compareCopy");
    undoButton.setTitle ("Undo");
    redoButton.setTitle ("Redo");
    copyButton.setTitle ("Copy setting");
    aButton.setTitle ("Setting A");
    bButton.setTitle ("Setting B");
    aButton.setTooltip ("Hear setting A; what you hear now is kept as B.");
    bButton.setTooltip ("Hear setting B; what you hear now is kept as A.");

    undoButton.onClick = [this] { recorder.undo(); };
    redoButton.onClick = [this] { recorder.redo(); };
    // switchTo takes whether B is to be heard: false selects A, true selects B, matching the
    // toggle states refresh sets from bHeard.
    aButton.onClick = [this] { recorder.switchTo (false); };
    bButton.onClick = [this] { recorder.switchTo (true); };
    copyButton.onClick = [this] { recorder.copyHeardToOther(); };

    for (auto* button : { &undoButton, &redoButton, &aButton, &bButton, &copyButton })
    {
        // Clicks leave keyboard focus where it was rather than moving it to the button.
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    recorder.addChangeListener (this);
    refresh();
}

EditStrip::~EditStrip()
{
    recorder.removeChangeListener (this);
}

void EditStrip::resized()
{
    undoButton.setBounds (boundsIn (layout::editStrip, layout::undoButton));
    redoButton.setBounds (boundsIn (layout::editStrip, layout::redoButton));
    aButton.setBounds (boundsIn (layout::editStrip, layout::compareA));
    bButton.setBounds (boundsIn (layout::editStrip, layout::compareB));
    copyButton.setBounds (boundsIn (layout::editStrip, layout::compareCopy));
}

void EditStrip::lookAndFeelChanged()
{
    const auto& t = vexo_ui::themeFor (*this);
    for (auto* button : { &undoButton, &redoButton, &aButton, &bButton, &copyButton })
    {
        button->setColour (juce::TextButton::buttonColourId, t.surface);
        button->setColour (juce::TextButton::textColourOffId, t.text);
        button->setColour (juce::TextButton::buttonOnColourId, t.accent);
        // Judged on the fill the look really draws for a lit button: the accent at 0.9 saturation.
        button->setColour (juce::TextButton::textColourOnId, vexo_ui::inkOnFill (t.accent.withMultipliedSaturation (0.9f), t));
    }
}

void EditStrip::refresh()
{
    const int revision = recorder.revision();
    // When the recorder's revision matches the one last shown, refresh returns at once, so it can
    // be called often.
    if (revision == shownRevision)
        return;
    shownRevision = revision;

    undoButton.setEnabled (recorder.canUndo());
    redoButton.setEnabled (recorder.canRedo());
    undoButton.setTooltip (recorder.canUndo() ? "Undo " + recorder.undoName() : juce::String ("Nothing to undo"));
    redoButton.setTooltip (recorder.canRedo() ? "Redo " + recorder.redoName() : juce::String ("Nothing to redo"));
    // The accessible description repeats the tooltip, so a screen reader hears what undo or redo
    // would do.
    undoButton.setDescription (undoButton.getTooltip());
    redoButton.setDescription (redoButton.getTooltip());

    const bool b = recorder.bHeard();
    // Set without notification, so mirroring the state does not fire onClick and switch again.
    aButton.setToggleState (! b, juce::dontSendNotification);
    bButton.setToggleState (b, juce::dontSendNotification);
    const auto copyName = recorder.copyName();
    // Text and tooltip change only when the recorder's name for the copy changes.
    if (copyButton.getButtonText() != copyName)
    {
        copyButton.setButtonText (copyName);
        copyButton.setTooltip (copyName + ": the setting you hear replaces the other.");
    }
}

} // namespace quelvane
