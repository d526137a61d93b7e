/*
 * Drives a PresetBar inside a real desktop window and checks what the user sees through its combo
 * box, its menu button and the dialogs it opens, and what ends up in the preset store. The fixture
 * builds a processor, a PresetStore rooted in a fresh temporary folder and a host window under
 * VexoLookAndFeel; makeBar then attaches a bar whose callbacks record factory picks, errors and
 * user-preset notices for the tests to compare. The helpers act as a user or screen reader would:
 * they open the combo or the bar's menu, find the pop-up by its accessibility role, press entries
 * by title, type into dialog fields key by key and answer AlertWindows by button or key. Menus,
 * clicks and dialog answers arrive asynchronously, so the helpers that open or answer them run
 * settle() before anything is checked.
 */
#include "contrast.h"
#include "message_loop.h"
#include "preset_bar.h"
#include "quelvane_processor.h"
#include "ui_kit_test_support.h"
#include "unique_temporary_path.h"
#include "vexo_look_and_feel.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using quelvane::testing::runMessagesFor;
using vexo_ui::PresetBar;
using vexo_ui::PresetStore;

namespace
{
// Long enough for posted clicks, asynchronous change messages and modal callbacks to arrive.
void settle() { runMessagesFor (40); }

// Applies f to c first and then to every descendant, depth first, so the searches below cover
// whole window trees and not just top-level desktop components.
void visit (juce::Component& c, const std::function<void (juce::Component&)>& f)
{
    f (c);
    for (auto* child : c.getChildren())
        visit (*child, f);
}

// The open pop-up menu: inside the plug-in's window under the kit's look, on the desktop otherwise.
juce::Component* openMenu()
{
    juce::Component* found = nullptr;
    // Keeps overwriting found, so if more than one showing pop-up exists the last one in
    // depth-first order wins; hidden components and those without an accessibility handler are
    // skipped.
    const auto check = [&found] (juce::Component& c) {
        if (auto* h = c.getAccessibilityHandler(); h != nullptr && c.isShowing() && h->getRole() == juce::AccessibilityRole::popupMenu)
            found = &c;
    };
    // Walks every desktop component, because the menu may sit inside the host window rather than
    // being a desktop component itself.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        visit (*desktop.getComponent (i), check);
    return found;
}

// One row of an open pop-up as entriesOf reads it; equality compares both fields, so EXPECT_EQ on
// vectors also catches an entry that is enabled when it should not be.
struct MenuEntry
{
    juce::String text;
    bool enabled;
    bool operator== (const MenuEntry& o) const { return text == o.text && enabled == o.enabled; }
};

// gtest finds this overload by argument-dependent lookup and uses it to print a mismatching
// MenuEntry as its text and state instead of raw bytes.
void PrintTo (const MenuEntry& e, std::ostream* os) { *os << e.text << (e.enabled ? " (enabled)" : " (disabled)"); }

// Only an entry that can be triggered offers the press action; a separator reads as "".
std::vector<MenuEntry> entriesOf (juce::Component& menu)
{
    // Children without an accessibility handler are left out, so only the items the menu exposes
    // to assistive technology count.
    std::vector<MenuEntry> entries;
    for (auto* item : menu.getChildren())
        if (auto* h = item->getAccessibilityHandler())
            entries.push_back ({ h->getTitle(), h->getActions().contains (juce::AccessibilityActionType::press) });
    return entries;
}

// Chooses an entry as a screen reader does: highlights it and triggers it.
bool pick (juce::Component& menu, const juce::String& text)
{
    // Presses the first child whose accessible title matches exactly; returns false when none
    // matches, and otherwise whatever the press action's invoke reports.
    for (auto* item : menu.getChildren())
        if (auto* h = item->getAccessibilityHandler(); h != nullptr && h->getTitle() == text)
            return h->getActions().invoke (juce::AccessibilityActionType::press);
    return false;
}

// Dialogs open inside the window that holds the bar; any on the desktop count too.
std::vector<juce::AlertWindow*> openAlerts()
{
    std::vector<juce::AlertWindow*> alerts;
    // Collects every visible AlertWindow in depth-first order; onlyAlert counts them and TearDown
    // closes any a failed test left open.
    const auto check = [&alerts] (juce::Component& c) {
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (&c); alert != nullptr && alert->isVisible())
            alerts.push_back (alert);
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        visit (*desktop.getComponent (i), check);
    return alerts;
}

// What the user sees of a dialog, and the keys its buttons answer to, on one line.
juce::String describe (juce::AlertWindow& alert)
{
    // Indexed by the alert's icon type cast to int, so the order follows JUCE's message box icon
    // enumeration: no icon, question, warning, info.
    const char* const icons[] { "no icon", "question", "warning", "info" };
    const auto title = alert.getName();
    // Drops the first title.length() + 2 characters of the description, so a description that
    // starts with the title and a two-character separator reads from its message; for the title
    // "Save preset" (11 characters), 13 are skipped.
    juce::String s = title + " | " + alert.getDescription().substring (title.length() + 2) + " | "
                     + icons[static_cast<int> (alert.getAlertType())];
    // Only a dialog with a text editor named "name" gets the field part; the expected strings for
    // the question and warning boxes carry none.
    if (auto* field = alert.getTextEditor ("name"))
        s << " | field \"" << field->getText() << "\"";
    // Lists each TextButton child in child order and tags the ones registered for Return or
    // Escape, so one string pins down both the labels and the keyboard shortcuts.
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            s << " | " << button->getButtonText();
            if (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)))
                s << " [Return]";
            if (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)))
                s << " [Escape]";
        }
    return s;
}

// Replaces a field's text key by key: select all, then type (or delete).
void type (juce::TextEditor& field, const juce::String& text)
{
    // Command+A selects the whole field first, so any prefilled text, such as the old name when
    // renaming, is replaced rather than added to.
    field.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    // Typing replaces the selection, but with nothing to type the selection would stay; Backspace
    // deletes it so the field really ends up empty.
    if (text.isEmpty())
        field.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    // Each character goes in as its own KeyPress that carries both the key code and the text
    // character, as the field receives real typing.
    for (const auto c : text)
        field.keyPressed (juce::KeyPress (static_cast<int> (c), {}, c));
}

// Answers a dialog by key or by button text; any string other than "Return" or "Escape" goes to
// triggerButtonClick as a button label.
void press (juce::AlertWindow& alert, const juce::String& answer)
{
    // Keys as they reach the dialog once its focused child passes them up.
    if (answer == "Return" || answer == "Escape")
        static_cast<juce::Component&> (alert).keyPressed (juce::KeyPress (answer == "Return" ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
    else
        alert.triggerButtonClick (answer);
    // The dialog's callback, and anything it opens in turn such as the overwrite question, comes
    // through the message loop, so the caller sees its effect only after this.
    settle();
}

// The combo gives these three names IDs 1 to 3, while onFactorySelected and getFactoryIndex use
// the zero-based positions 0 to 2.
const juce::StringArray factoryNames { "Alloy Stack", "Brass Parlor", "Water Bowl" };

// Each test gets its own processor, store, window and bar; members are built in declaration order,
// so root exists before store receives it, and destroyed in reverse, so bar goes before host.
class PresetBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal ASSERT in SetUp stops the test before its body can save anywhere outside the
        // temporary root.
        ASSERT_TRUE (store.presetsDir().isAChildOf (root)); // never the user's real folder
        host.setLookAndFeel (&look);
        host.setBounds (40, 40, 420, 400); // room for the longest list
        // Gives the host a native peer; TheFieldKeepsTheKeys uses that peer to check window focus
        // and to deliver keys.
        host.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
    }

    void TearDown() override
    {
        // Closes whatever a test left open before the bar goes: menus are dismissed and dialogs
        // leave their modal state with result 0, and settle() lets those callbacks run while the
        // bar still exists.
        juce::PopupMenu::dismissAllActiveMenus();
        for (auto* alert : openAlerts())
            alert->exitModalState (0);
        settle();
        bar.reset();
        host.removeFromDesktop();
        // Detaches the look before the members are destroyed, so the window keeps no pointer to
        // it.
        host.setLookAndFeel (nullptr);
        // Removes every preset the test wrote, since each one lives under the temporary root.
        root.deleteRecursively();
    }

    // Builds a fresh bar and replaces any earlier one; its callbacks record into factoryPicks,
    // errors and told, which the tests compare against their expectations.
    void makeBar (const juce::StringArray& names = factoryNames, bool ownAlerts = false)
    {
        PresetBar::Config config;
        config.factoryNames = names;
        config.onFactorySelected = [this] (juce::int32 position) {
            factoryPicks.push_back (position);
        };
        // With ownAlerts true, onError stays unset; PresetBarErrors shows that the bar then opens
        // its own warning dialog instead.
        if (! ownAlerts)
            config.onError = [this] (const juce::String& message) {
                errors.add (message);
            };
        config.onUserPresetChosen = [this] (const juce::String& name) {
            told.add ("chosen " + name);
        };
        config.onUserPresetRenamed = [this] (const juce::String& name) {
            told.add ("renamed " + name);
        };
        bar = std::make_unique<PresetBar> (store, std::move (config));
        host.addAndMakeVisible (*bar);
        // Bounds are set after the bar joins the host; 300 by 28 matches PresetBarLayout's second
        // case, a 28-pixel button and a 268-pixel combo.
        bar->setBounds (10, 10, 300, 28);
    }

    // Returns the first direct child of type T; a missing child throws logic_error, which gtest
    // reports as a failed test instead of dereferencing nothing.
    template <typename T>
    T& child()
    {
        for (auto* c : bar->getChildren())
            if (auto* found = dynamic_cast<T*> (c))
                return *found;
        throw std::logic_error ("no such child");
    }
    juce::ComboBox& combo() { return child<juce::ComboBox>(); }
    // What the combo reads as: the chosen entry (marked when edited), or its text for no choice.
    juce::String shown() { return combo().getText().isNotEmpty() ? combo().getText() : combo().getTextWhenNothingSelected(); }
    PresetBar::MenuButton& menuButton() { return child<PresetBar::MenuButton>(); }

    // Reads and writes the mix parameter in its normalised 0 to 1 range; the tests use this one
    // value to tell which preset's sound is loaded.
    float mix() { return processor.parameterTree().getParameter ("mix")->getValue(); }
    void setMix (float normalised) { processor.parameterTree().getParameter ("mix")->setValueNotifyingHost (normalised); }

    // A preset saved behind the bar's back, holding a sound of its own.
    void savePreset (const juce::String& name, float normalisedMix)
    {
        // Sets the sound first, so the saved file holds normalisedMix and a later load can be
        // recognised by it.
        setMix (normalisedMix);
        // An ASSERT inside a helper returns only from the helper: the test is marked failed but
        // carries on.
        ASSERT_TRUE (store.saveUserPreset (name, false).wasOk()) << name;
    }

    // The combo's list: headings in brackets, separators as "--", entries with their IDs.
    juce::StringArray listed()
    {
        juce::StringArray lines;
        // Walks the combo's root menu item by item without descending into sub-menus, so each
        // heading, separator and entry gives one line, such as "Alloy Stack #1".
        for (juce::PopupMenu::MenuItemIterator it (*combo().getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            lines.add (item.isSeparator       ? juce::String ("--")
                       : item.isSectionHeader ? "[" + item.text + "]"
                                              : item.text + " #" + juce::String (item.itemID));
        }
        return lines;
    }

    // Chooses from the combo as the user does: opens its list and picks an entry.
    void choose (const juce::String& text)
    {
        // The combo's list opens as a pop-up menu, which openMenu then finds by its accessibility
        // role.
        combo().showPopup();
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr);
        ASSERT_TRUE (pick (*menu, text)) << text;
        settle();
    }

    juce::Component* openBarMenu()
    {
        // The click is delivered through the message loop, so settle() must run before the menu
        // exists to be found.
        menuButton().triggerClick();
        settle();
        return openMenu();
    }

    void chooseFromBarMenu (const juce::String& text)
    {
        auto* menu = openBarMenu();
        ASSERT_NE (menu, nullptr);
        ASSERT_TRUE (pick (*menu, text)) << text;
        settle();
    }

    // Throws unless exactly one dialog is open, so a test that expects one question cannot pass
    // while a stale or second dialog lingers.
    juce::AlertWindow& onlyAlert()
    {
        const auto alerts = openAlerts();
        if (alerts.size() != 1)
            throw std::logic_error ("expected one open dialog, found " + std::to_string (alerts.size()));
        return *alerts.front();
    }

    // File names only, without sub-folders, sorted case-sensitively so the comparison does not
    // depend on directory order.
    juce::StringArray presetFiles() const
    {
        juce::StringArray names;
        for (const auto& f : store.presetsDir().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // A fresh path for each fixture, so no test sees another's presets.
    const juce::File root = quelvane::test::uniqueTemporaryPath ("quelvane-preset-bar-test");
    quelvane::QuelvaneProcessor processor;
    // Built from root, so the presets folder lies inside it, as SetUp checks.
    PresetStore store { processor, "Quelvane", root };
    vexo_ui::VexoLookAndFeel look;
    juce::Component host;
    // Null until makeBar; held by pointer so a test can destroy the bar while its menus or dialogs
    // are still open.
    std::unique_ptr<PresetBar> bar;
    // The positions passed to onFactorySelected, in the order the bar called back.
    std::vector<juce::int32> factoryPicks;
    juce::StringArray errors;
    juce::StringArray told; // what the owner heard of user presets
};

using PresetBarList = PresetBarFixture;
using PresetBarSelection = PresetBarFixture;
using PresetBarMenu = PresetBarFixture;
using PresetBarSaveAs = PresetBarFixture;
using PresetBarRename = PresetBarFixture;
using PresetBarDelete = PresetBarFixture;
using PresetBarErrors = PresetBarFixture;
using PresetBarLifetime = PresetBarFixture;
using PresetBarLayout = PresetBarFixture;
using PresetBarFollow = PresetBarFixture;
using PresetBarDialogs = PresetBarFixture;
} // namespace

// Covers every mix of factory names and saved presets: the separator appears only between two
// sections, and with neither the list is empty but the combo still reads "Presets".
TEST_F (PresetBarList, SectionsFollowWhatExists)
{
    const juce::StringArray factory { "[Factory]", "Alloy Stack #1", "Brass Parlor #2", "Water Bowl #3" };
    const juce::StringArray saved { "[Saved]", "alpha #1000", "Beta #1001" }; // the store's order
    struct Case
    {
        bool withFactory, withSaved;
        juce::StringArray expected;
    };
    auto both = factory;
    both.add ("--");
    both.addArray (saved);
    const Case cases[] {
        { true, true, both },
        { true, false, factory },
        { false, true, saved },
        { false, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.withFactory ? "factory " : "") + (c.withSaved ? "saved" : ""));
        // Each case starts from an empty folder, and makeBar below replaces the previous case's
        // bar.
        store.presetsDir().deleteRecursively();
        if (c.withSaved)
        {
            // Saved as Beta then alpha, yet the expected list has alpha at 1000, so the IDs follow
            // the store's order and not the order of saving.
            savePreset ("Beta", 0.1f);
            savePreset ("alpha", 0.2f);
        }
        makeBar (c.withFactory ? factoryNames : juce::StringArray());
        EXPECT_EQ (listed(), c.expected);
        EXPECT_EQ (combo().getSelectedId(), 0); // nothing chosen yet
        EXPECT_EQ (shown(), "Presets");
    }
}

TEST_F (PresetBarList, NamesAndTooltips)
{
    makeBar();
    EXPECT_EQ (combo().getTooltip(), "Load a factory or saved preset");
    EXPECT_EQ (menuButton().getName(), "Presets menu");
    EXPECT_EQ (menuButton().getTooltip(), "Save, rename or delete a preset");
}

TEST_F (PresetBarList, RefreshFollowsPresetsChangedElsewhere)
{
    savePreset ("Mid", 0.4f);
    makeBar();
    choose ("Mid");
    ASSERT_EQ (bar->getCurrentUserPreset(), "Mid");

    // A preset saved elsewhere sorts in front: the loaded one keeps its place by name, not by ID.
    savePreset ("Alpha", 0.9f);
    // refresh() rebuilds the list from the store: Alpha takes 1000 and Mid moves from 1000 to 1001
    // but stays selected.
    bar->refresh();
    EXPECT_EQ (listed(), juce::StringArray ({ "[Factory]", "Alloy Stack #1", "Brass Parlor #2", "Water Bowl #3", "--", "[Saved]", "Alpha #1000", "Mid #1001" }));
    EXPECT_EQ (combo().getSelectedId(), 1001);
    EXPECT_EQ (bar->getCurrentUserPreset(), "Mid");

    // Deleted elsewhere: the bar lets go of it.
    ASSERT_TRUE (store.fileFor ("Mid").deleteFile());
    // With the file gone, refresh() drops the choice without calling onFactorySelected or
    // reporting an error.
    bar->refresh();
    EXPECT_EQ (bar->getCurrentUserPreset(), "");
    EXPECT_EQ (bar->getFactoryIndex(), -1);
    EXPECT_EQ (shown(), "Presets");
    EXPECT_TRUE (factoryPicks.empty());
    EXPECT_TRUE (errors.isEmpty());
}

// A factory pick only calls back with its position, a saved entry loads into the processor, and
// each clears the other's state.
TEST_F (PresetBarSelection, FactoryEntriesCallBackAndSavedOnesLoad)
{
    savePreset ("Lead", 0.8f);
    savePreset ("Pad", 0.3f);
    setMix (0.5f);
    makeBar();

    choose ("Brass Parlor");
    // "Brass Parlor" has combo ID 2 but position 1; the callback receives the zero-based position.
    EXPECT_EQ (factoryPicks, std::vector<juce::int32> { 1 });
    EXPECT_EQ (bar->getFactoryIndex(), 1);
    EXPECT_FLOAT_EQ (mix(), 0.5f); // the owner's callback changes the sound, not the bar

    choose ("Lead");
    // Lead was saved with mix 0.8, so reading 0.8 shows the bar loaded that file into the
    // processor.
    EXPECT_FLOAT_EQ (mix(), 0.8f);
    EXPECT_EQ (bar->getCurrentUserPreset(), "Lead");
    EXPECT_EQ (bar->getFactoryIndex(), -1);
    EXPECT_EQ (shown(), "Lead");

    choose ("Water Bowl");
    EXPECT_EQ (factoryPicks, (std::vector<juce::int32> { 1, 2 }));
    EXPECT_EQ (bar->getCurrentUserPreset(), "");
    EXPECT_EQ (bar->getFactoryIndex(), 2);
    EXPECT_TRUE (errors.isEmpty());
}

// Whether Pad's file vanished or holds plain text, the failed load reports through onError, leaves
// the mix at Lead's 0.8 and puts the combo back on Lead.
TEST_F (PresetBarSelection, FailedLoadReportsKeepsTheSoundAndRestoresTheSelection)
{
    struct Case
    {
        const char* what;
        bool deleted; // else overwritten with text that is no preset
        juce::String message;
    };
    const Case cases[] {
        { "deleted behind the bar's back", true, "That preset no longer exists." },
        { "not a preset", false, "That preset file is not a valid Vexo preset." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case resets the folder, the errors and the bar, so the first case's missing Pad
        // cannot affect the second.
        store.presetsDir().deleteRecursively();
        errors.clear();
        savePreset ("Lead", 0.8f);
        savePreset ("Pad", 0.3f);
        makeBar();
        choose ("Lead");
        const auto pad = store.fileFor ("Pad");
        ASSERT_TRUE (c.deleted ? pad.deleteFile() : pad.replaceWithText ("plain text"));

        choose ("Pad");
        EXPECT_EQ (errors, juce::StringArray (c.message));
        EXPECT_FLOAT_EQ (mix(), 0.8f);
        EXPECT_EQ (listed().contains ("Pad #1001"), ! c.deleted); // a broken file stays to be deleted
        EXPECT_EQ (shown(), "Lead");
        EXPECT_EQ (bar->getCurrentUserPreset(), "Lead");
    }
}

// selectFactory sets the position from outside without calling onFactorySelected; -1 and 3 lie
// outside the three names, so the combo shows "Presets" while getFactoryIndex still returns the
// value given.
TEST_F (PresetBarSelection, SelectFactoryFollowsTheHostWithoutCallingBack)
{
    savePreset ("Lead", 0.8f);
    makeBar();
    const std::pair<juce::int32, juce::String> cases[] { { 0, "Alloy Stack" }, { 2, "Water Bowl" }, { -1, "Presets" }, { 3, "Presets" } };
    for (const auto& [position, reads] : cases)
    {
        SCOPED_TRACE (position);
        choose ("Lead");
        ASSERT_EQ (bar->getCurrentUserPreset(), "Lead");

        bar->selectFactory (position);
        EXPECT_EQ (bar->getCurrentUserPreset(), "");
        EXPECT_EQ (bar->getFactoryIndex(), position);
        EXPECT_EQ (shown(), reads);
        // The shown text must survive a refresh, which rebuilds the list from scratch.
        bar->refresh();
        EXPECT_EQ (shown(), reads);
        settle();
    }
    EXPECT_TRUE (factoryPicks.empty());
}

// The owner's choice shows, with a mark for an edit since; the same choice again changes nothing,
// so a timer calling this cannot undo the user's own pick.
TEST_F (PresetBarFollow, ShowsTheOwnersChoiceAndItsMark)
{
    savePreset ("Lead", 0.8f);
    makeBar();
    // Each Choice gives a user-preset name, a factory position and the modified flag; a name that
    // exists wins over the position, as the third case shows.
    struct Case
    {
        PresetBar::Choice choice;
        juce::String reads;
    };
    const Case cases[] {
        { { "Lead", -1, false }, "Lead" },
        { { "Lead", -1, true }, "Lead *" },
        { { "Lead", 2, true }, "Lead *" }, // a preset over the program its file carried
        { { "", 2, true }, "Water Bowl *" },
        { { "", 2, false }, "Water Bowl" },
        { { "", -1, true }, "Presets" }, // nothing chosen has nothing to mark
        { { "Gone", 1, true }, "Presets" }, // no such file: let go, as when deleted meanwhile
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reads);
        // isModified must mirror the flag even where nothing on screen carries the mark, as in the
        // two "Presets" cases.
        bar->follow (c.choice);
        EXPECT_EQ (shown(), c.reads);
        EXPECT_EQ (bar->isModified(), c.choice.modified);
        bar->refresh();
        EXPECT_EQ (shown(), c.reads);
    }
    EXPECT_TRUE (factoryPicks.empty());
    EXPECT_TRUE (told.isEmpty());

    // Follow shows Water Bowl, the user picks Alloy Stack, and repeating the same follow leaves
    // that pick in place.
    bar->follow ({ "", 2, false });
    choose ("Alloy Stack");
    bar->follow ({ "", 2, false }); // already shown once: the user's pick stays
    EXPECT_EQ (shown(), "Alloy Stack");
}

// Choosing the marked entry again reloads it and clears the mark; so does saving.
TEST_F (PresetBarFollow, ChoosingAgainOrSavingClearsTheMark)
{
    savePreset ("Lead", 0.8f);
    makeBar();
    // Choosing the entry that is already marked still calls back with position 2 and drops the "
    // *" from the text.
    bar->follow ({ "", 2, true });
    choose ("Water Bowl");
    EXPECT_EQ (factoryPicks, std::vector<juce::int32> { 2 });
    EXPECT_EQ (shown(), "Water Bowl");
    EXPECT_FALSE (bar->isModified());

    // follow tells the owner nothing; only the choose below adds "chosen Lead", and it reloads mix
    // 0.8 over the 0.1 set just before it.
    bar->follow ({ "Lead", -1, true });
    setMix (0.1f);
    choose ("Lead");
    EXPECT_FLOAT_EQ (mix(), 0.8f);
    EXPECT_EQ (shown(), "Lead");
    EXPECT_EQ (told, juce::StringArray ("chosen Lead"));

    bar->follow ({ "Lead", -1, true });
    // Save writes the loaded preset without a dialog and tells the owner again, which is why told
    // ends with two identical entries.
    chooseFromBarMenu ("Save");
    EXPECT_EQ (shown(), "Lead");
    EXPECT_FALSE (bar->isModified());
    EXPECT_EQ (told, juce::StringArray ({ "chosen Lead", "chosen Lead" }));
}

// The owner hears of every preset the sound now is, and of renames and deletions, which keep it.
TEST_F (PresetBarFollow, TellsTheOwnerWhatItChoseRenamedOrDeleted)
{
    savePreset ("Lead", 0.8f);
    makeBar();
    choose ("Lead");
    chooseFromBarMenu ("Save As...");
    type (*onlyAlert().getTextEditor ("name"), "Pad");
    press (onlyAlert(), "Return");
    chooseFromBarMenu ("Rename...");
    type (*onlyAlert().getTextEditor ("name"), "Big Pad");
    press (onlyAlert(), "Return");
    chooseFromBarMenu ("Delete...");
    press (onlyAlert(), "Delete");
    // After the delete, the owner hears "renamed " with an empty name, and no "chosen" notice
    // follows.
    EXPECT_EQ (told, juce::StringArray ({ "chosen Lead", "chosen Pad", "renamed Big Pad", "renamed " }));
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (PresetBarMenu, EditingNeedsALoadedOrSavedPreset)
{
    savePreset ("Lead", 0.8f);
    makeBar();
    // Save, Rename and Delete need a loaded or just-saved user preset, Save As never does, and the
    // separator reads as an empty, disabled entry.
    const auto entries = [] (bool editable) {
        return std::vector<MenuEntry> { { "Save", editable }, { "Save As...", true }, { "", false }, { "Rename...", editable }, { "Delete...", editable } };
    };
    const auto expectMenu = [&] (bool editable) {
        auto* menu = openBarMenu();
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (entriesOf (*menu), entries (editable));
        // Closes the menu without choosing, so no action runs; the check after Save As confirms
        // that no dialog opened.
        juce::PopupMenu::dismissAllActiveMenus();
        settle();
    };

    expectMenu (false);
    choose ("Lead");
    expectMenu (true);
    // A factory pick clears the user preset, so the editing entries turn disabled again.
    choose ("Alloy Stack");
    expectMenu (false);

    chooseFromBarMenu ("Save As...");
    type (*onlyAlert().getTextEditor ("name"), "Pad");
    press (onlyAlert(), "Save");
    EXPECT_EQ (bar->getCurrentUserPreset(), "Pad");
    expectMenu (true);
    EXPECT_TRUE (openAlerts().empty()); // a dismissed menu opens nothing
}

TEST_F (PresetBarMenu, SaveStoresTheSoundUnderTheLoadedName)
{
    savePreset ("Lead", 0.8f);
    makeBar();
    choose ("Lead");
    setMix (0.25f);

    chooseFromBarMenu ("Save");
    EXPECT_TRUE (openAlerts().empty());
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_EQ (presetFiles(), juce::StringArray ("Lead.vexopreset"));
    setMix (0.6f);
    ASSERT_TRUE (store.loadUserPreset ("Lead").wasOk());
    // Loading after moving mix to 0.6 brings back 0.25, the value at the moment Save ran.
    EXPECT_FLOAT_EQ (mix(), 0.25f);
}

TEST_F (PresetBarSaveAs, TypedNameIsCleanedSavedAndShown)
{
    makeBar();
    choose ("Brass Parlor");
    setMix (0.7f);

    chooseFromBarMenu ("Save As...");
    auto& dialog = onlyAlert();
    EXPECT_EQ (describe (dialog), "Save preset | Name this preset: | no icon | field \"\" | Save [Return] | Cancel [Escape]");
    // The expected result drops the leading spaces and dots and the ':' and '?', leaving "My Lead"
    // and the file "My Lead.vexopreset".
    type (*dialog.getTextEditor ("name"), "  ..My: Lead?  ");
    press (dialog, "Return");

    EXPECT_TRUE (openAlerts().empty());
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_EQ (presetFiles(), juce::StringArray ("My Lead.vexopreset"));
    EXPECT_EQ (bar->getCurrentUserPreset(), "My Lead");
    EXPECT_EQ (bar->getFactoryIndex(), -1);
    EXPECT_EQ (shown(), "My Lead");
    // The first and only saved preset takes ID 1000.
    EXPECT_TRUE (listed().contains ("My Lead #1000"));
    setMix (0.1f);
    ASSERT_TRUE (store.loadUserPreset ("My Lead").wasOk());
    EXPECT_FLOAT_EQ (mix(), 0.7f);
}

TEST_F (PresetBarSaveAs, CancelOrAnInvalidNameSavesNothing)
{
    makeBar();
    choose ("Brass Parlor");
    struct Case
    {
        const char* typed;
        const char* answer;
        juce::StringArray errors;
    };
    // Escape and Cancel close the dialog silently; an empty name, dots and spaces, or only
    // forbidden characters report an error; in every case no presets folder appears and the
    // factory choice stays.
    const Case cases[] {
        { "Lead", "Escape", {} },
        { "Lead", "Cancel", {} },
        { "", "Save", { "Please enter a valid preset name." } },
        { " .. ", "Return", { "Please enter a valid preset name." } },
        { "?*|", "Save", { "Please enter a valid preset name." } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + " / " + c.answer);
        errors.clear();
        chooseFromBarMenu ("Save As...");
        type (*onlyAlert().getTextEditor ("name"), c.typed);
        press (onlyAlert(), c.answer);
        EXPECT_TRUE (openAlerts().empty());
        EXPECT_EQ (errors, c.errors);
        EXPECT_FALSE (store.presetsDir().exists());
        EXPECT_EQ (bar->getFactoryIndex(), 1);
        EXPECT_EQ (shown(), "Brass Parlor");
    }
}

TEST_F (PresetBarSaveAs, ExistingNameAsksBeforeOverwriting)
{
    // Each answer runs in a fresh folder with Lead saved at mix 0.2; Save As at mix 0.9 must then
    // ask before replacing it.
    for (const juce::String answer : { "Cancel", "Escape", "Overwrite" })
    {
        SCOPED_TRACE (answer);
        store.presetsDir().deleteRecursively();
        savePreset ("Lead", 0.2f);
        const auto before = store.fileFor ("Lead").loadFileAsString();
        makeBar();
        setMix (0.9f);

        chooseFromBarMenu ("Save As...");
        type (*onlyAlert().getTextEditor ("name"), "Lead?"); // cleans to the existing name
        press (onlyAlert(), "Save");
        auto& question = onlyAlert();
        EXPECT_EQ (describe (question), "Overwrite preset | A preset named \"Lead\" already exists. Overwrite it? | question | Overwrite [Return] | Cancel [Escape]");
        press (question, answer);

        EXPECT_TRUE (openAlerts().empty());
        EXPECT_TRUE (errors.isEmpty());
        EXPECT_EQ (presetFiles(), juce::StringArray ("Lead.vexopreset"));
        const auto overwritten = answer == "Overwrite";
        // Overwriting must change the file's text, and declining must leave it as it was.
        EXPECT_EQ (store.fileFor ("Lead").loadFileAsString() != before, overwritten);
        // This bar never loaded Lead, so declining leaves nothing chosen and the combo reads
        // "Presets".
        EXPECT_EQ (bar->getCurrentUserPreset(), juce::String (overwritten ? "Lead" : ""));
        EXPECT_EQ (shown(), juce::String (overwritten ? "Lead" : "Presets"));
    }
}

TEST_F (PresetBarRename, RenamesTheLoadedPreset)
{
    savePreset ("Lead", 0.8f);
    savePreset ("Pad", 0.3f);
    makeBar();
    choose ("Lead");

    chooseFromBarMenu ("Rename...");
    auto& dialog = onlyAlert();
    // The field comes prefilled with the current name, which type() selects and replaces.
    EXPECT_EQ (describe (dialog), "Rename preset | New name for \"Lead\": | no icon | field \"Lead\" | Rename [Return] | Cancel [Escape]");
    type (*dialog.getTextEditor ("name"), " Big: Lead ");
    press (dialog, "Rename");

    EXPECT_TRUE (openAlerts().empty());
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_EQ (presetFiles(), juce::StringArray ({ "Big Lead.vexopreset", "Pad.vexopreset" }));
    EXPECT_EQ (bar->getCurrentUserPreset(), "Big Lead");
    EXPECT_EQ (shown(), "Big Lead");
    // After the rename the IDs are handed out again in the store's order: Big Lead 1000, then Pad
    // 1001.
    EXPECT_EQ (listed().joinIntoString (", ").fromFirstOccurrenceOf ("[Saved]", true, false), "[Saved], Big Lead #1000, Pad #1001");
}

TEST_F (PresetBarRename, CancelOrAFailedRenameChangesNothing)
{
    savePreset ("Lead", 0.8f);
    savePreset ("Pad", 0.3f);
    makeBar();
    choose ("Lead");
    struct Case
    {
        const char* typed;
        const char* answer;
        juce::StringArray errors;
    };
    // Renaming onto an existing name reports it, a name that cleans to nothing is invalid, and in
    // every case both files and the choice stay as they were.
    const Case cases[] {
        { "Other", "Cancel", {} },
        { "Other", "Escape", {} },
        { "Pad", "Rename", { "A preset named \"Pad\" already exists." } },
        { " ? ", "Return", { "Please enter a valid preset name." } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + " / " + c.answer);
        errors.clear();
        chooseFromBarMenu ("Rename...");
        type (*onlyAlert().getTextEditor ("name"), c.typed);
        press (onlyAlert(), c.answer);
        EXPECT_TRUE (openAlerts().empty());
        EXPECT_EQ (errors, c.errors);
        EXPECT_EQ (presetFiles(), juce::StringArray ({ "Lead.vexopreset", "Pad.vexopreset" }));
        EXPECT_EQ (bar->getCurrentUserPreset(), "Lead");
        EXPECT_EQ (shown(), "Lead");
    }
}

TEST_F (PresetBarDelete, AsksThenDeletesTheLoadedPreset)
{
    // Each answer starts from a fresh folder and bar with Lead loaded, so one case's delete cannot
    // affect the next.
    for (const juce::String answer : { "Cancel", "Escape", "Delete" })
    {
        SCOPED_TRACE (answer);
        store.presetsDir().deleteRecursively();
        savePreset ("Lead", 0.8f);
        savePreset ("Pad", 0.3f);
        makeBar();
        choose ("Lead");

        chooseFromBarMenu ("Delete...");
        auto& question = onlyAlert();
        EXPECT_EQ (describe (question), "Delete preset | Delete the preset \"Lead\"? This cannot be undone. | question | Delete [Return] | Cancel [Escape]");
        press (question, answer);

        EXPECT_TRUE (openAlerts().empty());
        EXPECT_TRUE (errors.isEmpty());
        const auto deleted = answer == "Delete";
        EXPECT_EQ (presetFiles(), deleted ? juce::StringArray ("Pad.vexopreset") : juce::StringArray ({ "Lead.vexopreset", "Pad.vexopreset" }));
        // Lead had ID 1000 because it comes before Pad.
        EXPECT_EQ (listed().contains ("Lead #1000"), ! deleted);
        EXPECT_EQ (bar->getCurrentUserPreset(), juce::String (deleted ? "" : "Lead"));
        EXPECT_EQ (shown(), juce::String (deleted ? "Presets" : "Lead"));
    }
}

TEST_F (PresetBarErrors, WithoutAHandlerTheBarShowsAWarning)
{
    savePreset ("Lead", 0.8f);
    // With onError unset, the failed load must show in a dialog of the bar's own.
    makeBar (factoryNames, true);
    ASSERT_TRUE (store.fileFor ("Lead").deleteFile());

    choose ("Lead");
    auto& warning = onlyAlert();
    EXPECT_EQ (describe (warning), "Presets | That preset no longer exists. | warning | OK [Return] [Escape]");
    press (warning, "OK");
    EXPECT_TRUE (openAlerts().empty());
    // After the warning the Saved section and its separator are gone, because the only saved file
    // no longer exists.
    EXPECT_EQ (listed(), juce::StringArray ({ "[Factory]", "Alloy Stack #1", "Brass Parlor #2", "Water Bowl #3" }));
}

TEST_F (PresetBarLifetime, AnswersArrivingAfterTheBarIsGoneDoNothing)
{
    // Lead holds mix 0.2 while the processor sits at 0.9, so any save that ran by mistake would
    // change the file.
    savePreset ("Lead", 0.2f);
    const auto before = store.fileFor ("Lead").loadFileAsString();
    setMix (0.9f);

    // The menu's choice.
    makeBar();
    auto* menu = openBarMenu();
    ASSERT_NE (menu, nullptr);
    // The bar is destroyed with its menu still open; picking afterwards must open no dialog.
    bar.reset();
    pick (*menu, "Save As...");
    settle();
    EXPECT_TRUE (openAlerts().empty());

    // The name dialog's answer.
    makeBar();
    chooseFromBarMenu ("Save As...");
    // Destroyed while the name dialog is open; answering it afterwards must close it and save
    // nothing.
    bar.reset();
    type (*onlyAlert().getTextEditor ("name"), "Ghost");
    press (onlyAlert(), "Save");
    EXPECT_TRUE (openAlerts().empty());

    // The overwrite question's answer.
    makeBar();
    chooseFromBarMenu ("Save As...");
    type (*onlyAlert().getTextEditor ("name"), "Lead");
    press (onlyAlert(), "Save");
    // Destroyed between the name dialog and the overwrite question; the question must close
    // without overwriting.
    bar.reset();
    press (onlyAlert(), "Overwrite");
    EXPECT_TRUE (openAlerts().empty());

    // Only Lead remains, with unchanged text: neither Ghost nor an overwrite reached the folder.
    EXPECT_EQ (presetFiles(), juce::StringArray ("Lead.vexopreset"));
    EXPECT_EQ (store.fileFor ("Lead").loadFileAsString(), before);
    EXPECT_TRUE (errors.isEmpty());
}

// Dialogs open inside the window that holds the bar, centred on it, in its skin: the panel, a field
// that stands out with text and caret that read on it, and a whole icon. Pictures are kept.
TEST_F (PresetBarDialogs, CentredOnTheWindowInItsSkin)
{
    // Snapshots go to the test output folder for inspection; if a file cannot be opened, writing
    // it is simply skipped.
    const auto kept = juce::File (QUELVANE_TEST_OUTPUT_DIR).getChildFile ("preset-dialogs");
    kept.createDirectory();
    host.setSize (700, 547); // the plug-in's smallest window
    savePreset ("Lead", 0.2f);
    for (const auto& theme : vexo_ui::builtInThemes())
    {
        SCOPED_TRACE (theme.id);
        look.setTheme (theme);
        makeBar();

        chooseFromBarMenu ("Save As...");
        auto& dialog = onlyAlert();
        EXPECT_EQ (dialog.getParentComponent(), &host);
        EXPECT_FALSE (dialog.isOnDesktop());
        // Allows one pixel for integer halving; the host is 700 by 547, so its centre is at 350,
        // 273.
        EXPECT_LE (std::abs (dialog.getBounds().getCentreX() - host.getWidth() / 2), 1);
        EXPECT_LE (std::abs (dialog.getBounds().getCentreY() - host.getHeight() / 2), 1);
        auto& field = *dialog.getTextEditor ("name");
        type (field, "Wide Hall");
        // The caret must reach a contrast ratio of at least 4.5 against the field's background in
        // every built-in theme.
        EXPECT_GE (vexo_ui::contrast::ratio (field.findColour (juce::CaretComponent::caretColourId), field.findColour (juce::TextEditor::backgroundColourId)), 4.5);

        const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
        juce::PNGImageFormat png;
        const auto file = kept.getChildFile ("save-as-" + theme.id + ".png");
        file.deleteFile();
        if (juce::FileOutputStream out (file); out.openedOk())
            png.writeImageToStream (image, out);

        const auto at = [&] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };
        // A pixel six in from the left edge, half way down, must match the theme's surface within
        // two per channel.
        EXPECT_LE (quelvane::testing::channelDistance (at ({ 6, dialog.getHeight() / 2 }), theme.surface), 2);
        const auto fieldArea = dialog.getLocalArea (&field, field.getLocalBounds());
        // Four pixels in from the field's bottom-right corner must match the theme's background,
        // the field's own fill.
        EXPECT_LE (quelvane::testing::channelDistance (at (fieldArea.getBottomRight() - juce::Point<int> (4, 4)), theme.background), 2);
        int inked = 0; // the typed name's pixels
        // Scans inside a 2-pixel margin across the field's first 80 pixels and counts those within
        // 24 of the text colour; more than 20 shows the typed text was drawn.
        for (int y = fieldArea.getY() + 2; y < fieldArea.getBottom() - 2; ++y)
            for (int x = fieldArea.getX() + 2; x < fieldArea.getX() + 80; ++x)
                inked += quelvane::testing::channelDistance (image.getPixelAt (x, y), theme.backgroundText) <= 24 ? 1 : 0;
        EXPECT_GT (inked, 20);
        press (dialog, "Cancel");

        chooseFromBarMenu ("Save As...");
        type (*onlyAlert().getTextEditor ("name"), "Lead");
        // Return with the existing name Lead brings up the overwrite question.
        press (onlyAlert(), "Return");
        auto& question = onlyAlert();
        const auto asked = question.createComponentSnapshot (question.getLocalBounds());
        const auto questionFile = kept.getChildFile ("overwrite-" + theme.id + ".png");
        questionFile.deleteFile();
        if (juce::FileOutputStream out (questionFile); out.openedOk())
            png.writeImageToStream (asked, out);
        // The icon whole inside the box: its top, left and centre in the accent.
        for (const auto p : { juce::Point<int> (42, 26), juce::Point<int> (22, 46), juce::Point<int> (30, 40) })
            EXPECT_LE (quelvane::testing::channelDistance (asked.getPixelAt (p.x, p.y), theme.accent), 24) << p.toString();
        press (question, "Cancel");

        // The bar's own error box, its warning sign whole too.
        makeBar (factoryNames, true);
        // Deleting the file makes the load of Lead fail, and with onError unset the bar opens its
        // warning.
        ASSERT_TRUE (store.fileFor ("Lead").deleteFile());
        choose ("Lead");
        auto& warning = onlyAlert();
        EXPECT_EQ (warning.getParentComponent(), &host);
        const auto warned = warning.createComponentSnapshot (warning.getLocalBounds());
        const auto warningFile = kept.getChildFile ("warning-" + theme.id + ".png");
        warningFile.deleteFile();
        if (juce::FileOutputStream out (warningFile); out.openedOk())
            png.writeImageToStream (warned, out);
        for (const auto p : { juce::Point<int> (42, 30), juce::Point<int> (26, 64), juce::Point<int> (58, 64) })
            EXPECT_LE (quelvane::testing::channelDistance (warned.getPixelAt (p.x, p.y), theme.alert), 24) << p.toString();
        press (warning, "OK");
        // Saves Lead again so that the next theme starts with the file present.
        savePreset ("Lead", 0.2f);
    }
}

// The typed name reaches the field however focus arrives: when the window gives it to the dialog
// itself a moment after opening (as a window manager does), the field still takes the keys, and
// Return saves what was typed.
TEST_F (PresetBarDialogs, TheFieldKeepsTheKeys)
{
    host.toFront (true); // keys reach only a window that has the focus
    settle();
    ASSERT_TRUE (host.getPeer() != nullptr && host.getPeer()->isFocused());
    makeBar();
    chooseFromBarMenu ("Save As...");
    auto& dialog = onlyAlert();
    auto& field = *dialog.getTextEditor ("name");
    EXPECT_TRUE (field.hasKeyboardFocus (false));

    host.grabKeyboardFocus(); // elsewhere, then back to the dialog as a whole
    dialog.grabKeyboardFocus();
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    auto* peer = host.getPeer();
    ASSERT_NE (peer, nullptr);
    // Keys go through the peer, as the window system delivers them, so they reach whichever
    // component holds the focus rather than the field directly.
    for (const auto c : juce::String ("Room"))
        peer->handleKeyPress (juce::KeyPress (static_cast<int> (c), {}, c));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (" / ");
    // A single file named Room shows that Return saved exactly what was typed.
    EXPECT_EQ (presetFiles(), juce::StringArray ("Room.vexopreset"));
    EXPECT_EQ (bar->getCurrentUserPreset(), "Room");
}

TEST_F (PresetBarLayout, MenuButtonOnTheRightComboTakesTheRest)
{
    makeBar();
    struct Case
    {
        int w, h;
        juce::Rectangle<int> button, combo;
    };
    // The expected button is as wide as the bar is tall, kept within 24 to 40 and the bar's width,
    // at the right edge; the combo gets what is left after a 4-pixel gap, never below zero: 300 −
    // 28 − 4 = 268.
    const Case cases[] {
        { 300, 20, { 276, 0, 24, 20 }, { 0, 0, 272, 20 } }, // never narrower than 24
        { 300, 28, { 272, 0, 28, 28 }, { 0, 0, 268, 28 } },
        { 300, 50, { 260, 0, 40, 50 }, { 0, 0, 256, 50 } }, // never wider than 40
        { 30, 28, { 2, 0, 28, 28 }, { 0, 0, 0, 28 } }, // the gap eats what little is left
        { 20, 28, { 0, 0, 20, 28 }, { 0, 0, 0, 28 } }, // never wider than the bar
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        bar->setSize (c.w, c.h);
        EXPECT_EQ (menuButton().getBounds(), c.button);
        EXPECT_EQ (combo().getBounds(), c.combo);
    }
}

// Three dots in the text colour on a panel inset by a pixel, outlined; hover and press tint the panel.
TEST (PresetBarMenuButton, DrawsThreeDotsOnATintedPanel)
{
    // Each tint is the alpha of the outline colour laid over the surface to make the panel; the
    // normal state uses 0, so its panel is the plain surface.
    const std::pair<juce::Button::ButtonState, float> states[] { { juce::Button::buttonNormal, 0.0f },
                                                                 { juce::Button::buttonOver, 0.2f },
                                                                 { juce::Button::buttonDown, 0.35f } };
    for (const auto& theme : vexo_ui::builtInThemes())
        for (const auto& [state, tint] : states)
        {
            SCOPED_TRACE (theme.id + " state " + juce::String (static_cast<int> (state)));
            vexo_ui::VexoLookAndFeel look (theme);
            PresetBar::MenuButton button ("Presets menu");
            button.setLookAndFeel (&look);
            button.setSize (60, 40); // dot diameter 5.2, centres at y 9.6, 20 and 30.4
            button.setState (state);
            // Rendered over the theme's background, so pixels outside the inset panel read as that
            // background.
            const auto image = quelvane::testing::renderComponent (button, theme.background);
            button.setLookAndFeel (nullptr);

            const auto panel = theme.surface.overlaidWith (theme.outline.withAlpha (tint));
            const struct
            {
                int x, y;
                juce::Colour colour;
            } probes[] {
                { 0, 20, theme.background }, // outside the inset
                { 1, 20, theme.outline }, // the 1-pixel outline
                { 10, 20, panel },
                { 29, 19, theme.text }, // middle dot
                { 29, 9, theme.text }, // upper dot, 2d above
                { 29, 30, theme.text }, // lower dot, 2d below
                { 29, 14, panel }, // between the dots
                { 29, 25, panel },
                { 36, 19, panel }, // beside the middle dot
            };
            // Each probe must lie within 2 per channel of its colour; the message prints both
            // colours so a mismatch can be read at once.
            for (const auto& p : probes)
                EXPECT_LE (quelvane::testing::channelDistance (image.getPixelAt (p.x, p.y), p.colour), 2)
                    << "at " << p.x << ", " << p.y << ": " << image.getPixelAt (p.x, p.y).toDisplayString (true)
                    << " instead of " << p.colour.toDisplayString (true);
        }
}
