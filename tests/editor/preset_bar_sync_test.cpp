#include "editor_test_support.h"
#include "plate_editor.h"
#include "unique_temporary_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
struct PresetBarSync : WindowInPrivateHome
{
    static juce::ComboBox& combo (PlateEditor& editor)
    {
        for (auto* child : editor.presets().getChildren())
            if (auto* c = dynamic_cast<juce::ComboBox*> (child))
                return *c;
        throw std::logic_error ("no combo");
    }

    // What the bar reads as.
    static juce::String shown (PlateEditor& editor)
    {
        auto& c = combo (editor);
        return c.getText().isNotEmpty() ? c.getText() : c.getTextWhenNothingSelected();
    }

    // As the user picks an entry from the list.
    static void pick (PlateEditor& editor, const juce::String& text)
    {
        auto& c = combo (editor);
        for (int i = 0; i < c.getNumItems(); ++i)
            if (c.getItemText (i) == text)
            {
                c.setSelectedId (c.getItemId (i), juce::sendNotificationSync);
                return;
            }
        FAIL() << "no entry " << text;
    }

    void edit() { setPlain (*processor, "mix", plainValue (*processor, "mix") > 0.5f ? 0.25f : 0.75f); }

    // The bar's menu, as the user opens it, and one of its entries picked.
    static void chooseFromBarMenu (PlateEditor& editor, const juce::String& text)
    {
        for (auto* child : editor.presets().getChildren())
            if (auto* button = dynamic_cast<vexo_ui::PresetBar::MenuButton*> (child))
                button->triggerClick();
        runMessagesFor (40);
        for (auto* menu : descendants (editor, [] (juce::Component& c) {
                 auto* h = c.getAccessibilityHandler();
                 return h != nullptr && c.isShowing() && h->getRole() == juce::AccessibilityRole::popupMenu;
             }))
            for (auto* item : menu->getChildren())
                if (auto* h = item->getAccessibilityHandler(); h != nullptr && h->getTitle() == text)
                    h->getActions().invoke (juce::AccessibilityActionType::press);
        runMessagesFor (40);
    }

    static std::vector<juce::Component*> descendants (juce::Component& root, const std::function<bool (juce::Component&)>& wanted)
    {
        std::vector<juce::Component*> found;
        if (wanted (root))
            found.push_back (&root);
        for (auto* child : root.getChildren())
            for (auto* c : descendants (*child, wanted))
                found.push_back (c);
        return found;
    }

    // A fresh processor restored from this one's saved state, as a host reopens a session.
    void reopenSession()
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        processor = std::make_unique<QuelvaneProcessor>();
        processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    }
};
} // namespace

// A session saved with a preset plus edits reopens telling just that, in a new window on the same
// processor and in a fresh processor restored from the state; choosing the entry again clears the mark.
TEST_F (PresetBarSync, ReopenedWindowsShowWhatTheStateHolds)
{
    vexo_ui::PresetStore store (*processor, "Quelvane", juce::File());
    processor->setCurrentProgram (7); // "Water Bowl"
    ASSERT_TRUE (store.saveUserPreset ("My Bowl", false).wasOk());

    struct Case
    {
        const char* entry;
        const char* reads;
    };
    for (const auto& c : { Case { "Water Bowl", "Water Bowl" }, Case { "My Bowl", "My Bowl" } })
    {
        SCOPED_TRACE (c.entry);
        {
            auto editor = open();
            pick (*editor, c.entry);
            editor->runTimerOnce();
            EXPECT_EQ (shown (*editor), c.reads);
            edit();
            editor->runTimerOnce();
            EXPECT_EQ (shown (*editor), juce::String (c.reads) + " *");
        }
        EXPECT_EQ (shown (*open()), juce::String (c.reads) + " *"); // the same processor
        reopenSession();
        auto editor = open();
        EXPECT_EQ (shown (*editor), juce::String (c.reads) + " *");
        editor->runTimerOnce();
        EXPECT_EQ (shown (*editor), juce::String (c.reads) + " *");

        pick (*editor, c.entry); // chosen again
        editor->runTimerOnce();
        EXPECT_EQ (shown (*editor), c.reads);
        EXPECT_FALSE (processor->programChoice().modified);
    }
}

// Saving clears the mark; deleting the preset leaves nothing chosen, not the program its file carried.
TEST_F (PresetBarSync, SavingClearsTheMarkAndDeletingShowsNothing)
{
    vexo_ui::PresetStore store (*processor, "Quelvane", juce::File());
    processor->setCurrentProgram (7);
    ASSERT_TRUE (store.saveUserPreset ("My Bowl", false).wasOk());
    auto editor = open();
    pick (*editor, "My Bowl");
    edit();
    editor->runTimerOnce();
    ASSERT_EQ (shown (*editor), "My Bowl *");

    // What the bar's "Save" does, through the callback the editor gave it.
    ASSERT_TRUE (store.saveUserPreset ("My Bowl", true).wasOk());
    processor->chooseUserPreset ("My Bowl");
    editor->runTimerOnce();
    EXPECT_EQ (shown (*editor), "My Bowl");

    ASSERT_TRUE (store.deleteUserPreset ("My Bowl").wasOk());
    processor->renameUserPreset ({});
    editor->runTimerOnce();
    EXPECT_EQ (shown (*editor), "Presets");
    EXPECT_EQ (shown (*open()), "Presets");
}

// States saved before the preset's name was kept open as they did: the program they hold.
TEST_F (PresetBarSync, OlderStatesShowTheirProgram)
{
    processor->setCurrentProgram (7);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    xml->removeAttribute ("quelvaneUserPreset");
    xml->removeAttribute ("quelvanePresetModified");
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);

    QuelvaneProcessor restored;
    restored.setStateInformation (older.getData(), static_cast<int> (older.getSize()));
    PlateEditor editor (restored);
    EXPECT_EQ (shown (editor), "Water Bowl");
}

// Opening a window, and its timer running, change nothing the mark would count as an edit.
TEST_F (PresetBarSync, OpeningAWindowIsNoEdit)
{
    for (int program = 0; program < processor->getNumPrograms(); ++program)
    {
        SCOPED_TRACE (processor->getProgramName (program));
        processor->setCurrentProgram (program);
        auto editor = open();
        for (int tick = 0; tick < 5; ++tick)
            editor->runTimerOnce();
        EXPECT_FALSE (processor->programChoice().modified);
        EXPECT_EQ (shown (*editor), processor->getProgramName (program));
    }
}

// The preset dialogs open inside the plug-in's window, centred on it, and zoom with it.
TEST_F (PresetBarSync, DialogsOpenCentredInsideTheWindowAtEveryZoom)
{
    const auto kept = juce::File (QUELVANE_TEST_OUTPUT_DIR).getChildFile ("preset-dialogs");
    kept.createDirectory();
    auto editor = open();
    OnDesktop window (*editor);
    for (const auto width : { 700, 1000, 1500, 2000 })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, juce::roundToInt (width * 0.782));
        chooseFromBarMenu (*editor, "Save As...");
        const auto dialogs = descendants (*editor, [] (juce::Component& c) { return dynamic_cast<juce::AlertWindow*> (&c) != nullptr && c.isVisible(); });
        ASSERT_EQ (dialogs.size(), 1u);
        auto& dialog = *dynamic_cast<juce::AlertWindow*> (dialogs.front());
        EXPECT_FALSE (dialog.isOnDesktop());
        const auto area = editor->getLocalArea (&dialog, dialog.getLocalBounds());
        EXPECT_LE (std::abs (area.getCentreX() - editor->getWidth() / 2), width / 500 + 1);
        EXPECT_LE (std::abs (area.getCentreY() - editor->getHeight() / 2), width / 500 + 1);
        EXPECT_NEAR (area.getWidth() / editor->zoom(), dialog.getWidth(), 2.0); // drawn at the window's zoom

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        const auto file = kept.getChildFile ("window-save-as-" + juce::String (width) + ".png");
        file.deleteFile();
        if (juce::FileOutputStream out (file); out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
        dialog.exitModalState (0);
        runMessagesFor (40);
    }
}
