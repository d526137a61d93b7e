#pragma once

#include "preset_store.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexo_ui
{

// The strip through which the user picks a factory program or a saved preset and saves, renames or
// deletes presets. It knows nothing of the processor: factory programs arrive as names and a
// callback, user presets through the store. Message thread only; every dialog is asynchronous.
class PresetBar : public juce::Component
{
public:
    struct Config
    {
        juce::StringArray factoryNames; // in display order
        std::function<void (juce::int32)> onFactorySelected; // the picked entry's position
        std::function<void (const juce::String&)> onError; // empty: the bar shows its own alert
        // The sound is now this user preset's, as loaded or saved from the bar.
        std::function<void (const juce::String&)> onUserPresetChosen;
        // The chosen preset's new name, or none when it was deleted; the sound is unchanged.
        std::function<void (const juce::String&)> onUserPresetRenamed;
        // Around the bar's load of a user preset into the owner (and the choice that follows it),
        // whether it loads or not, so the owner can make the load one step of its own.
        std::function<void()> beforeUserPresetLoad, afterUserPresetLoad;
    };

    // What the owner's sound was last chosen from: a user preset by name, else a factory position
    // (-1 for none); and whether it changed since.
    struct Choice
    {
        juce::String userPreset;
        juce::int32 factoryPosition = -1;
        bool modified = false;

        bool operator== (const Choice& o) const
        {
            return userPreset == o.userPreset && factoryPosition == o.factoryPosition && modified == o.modified;
        }
    };

    // Three dots on a rounded panel, in the component's theme; no text.
    class MenuButton : public juce::Button
    {
    public:
        explicit MenuButton (const juce::String& name);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // Combo item IDs: factory entry i is i + 1, user preset j is j + firstUserId; 0 selects nothing.
    static constexpr int firstUserId = 1000;
    static constexpr int maxFactoryEntries = firstUserId - 1;

    PresetBar (PresetStore& store, Config config);
    ~PresetBar() override;

    void populate();
    // For the owner, when presets may have changed elsewhere.
    void refresh();
    // Follows a program change made elsewhere (the host's), so it does not call onFactorySelected.
    void selectFactory (juce::int32 position);
    // Follows the owner's choice (a reopened session, a host's program change, an edit). Nothing
    // happens while it stays the same, so the owner can call this on a timer without undoing what
    // the user does in the bar meanwhile.
    void follow (const Choice& choice);

    // Empty when no user preset is loaded; the owner follows host program changes only then.
    const juce::String& getCurrentUserPreset() const noexcept { return currentUserPreset; }
    // -1 when no factory entry is selected.
    juce::int32 getFactoryIndex() const noexcept { return factoryIndex; }
    // The combo then reads the entry's name with " *".
    bool isModified() const noexcept { return modified; }

    void resized() override;

private:
    void handleSelection();
    void showMenu();
    void doSaveAs (const juce::String& initialName);
    void doRename();
    void doDelete();
    void afterMutation (const juce::String& name);
    void notifyError (const juce::String& message);
    int numFactoryEntries() const noexcept;
    void showModifiedMark();

    PresetStore& store;
    Config config;
    juce::ComboBox combo;
    std::unique_ptr<MenuButton> menuButton;
    juce::StringArray userNames;
    juce::String currentUserPreset;
    juce::int32 factoryIndex = -1;
    bool modified = false;
    Choice followed;

    JUCE_DECLARE_NON_COPYABLE (PresetBar)
};

} // namespace vexo_ui
