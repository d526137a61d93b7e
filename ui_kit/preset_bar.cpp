#include "preset_bar.h"

#include "vexo_look_and_feel.h"

namespace vexo_ui
{

namespace
{
    enum MenuItem
    {
        saveItem = 1,
        saveAsItem,
        renameItem,
        deleteItem
    };

    juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

    // Dialogs live inside the plug-in's window rather than on the desktop: centred on it, in its
    // skin, and where hosts that keep plug-in windows apart still show them. Inside the layer of the
    // window that holds the bar when that layer covers it, so they zoom with the window.
    juce::Component& dialogHost (juce::Component& owner)
    {
        auto* editor = owner.findParentComponentOfClass<juce::AudioProcessorEditor>();
        if (editor == nullptr)
            return *owner.getTopLevelComponent();
        auto* layer = &owner;
        while (layer->getParentComponent() != editor)
            layer = layer->getParentComponent();
        const bool covers = editor->getLocalArea (layer, layer->getLocalBounds()).expanded (2).contains (editor->getLocalBounds());
        return layer != &owner && covers ? *layer : *editor;
    }

    // The theme's look, with the theme's font on the buttons too (the window's own look keeps the
    // framework's button font for its other buttons).
    class DialogLook : public VexoLookAndFeel
    {
    public:
        using VexoLookAndFeel::VexoLookAndFeel;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override
        {
            return themeFont (juce::jmin (16.0f, 0.6f * static_cast<float> (buttonHeight)));
        }
    };

    class Dialog : public juce::AlertWindow
    {
    public:
        Dialog (juce::Component& host, const ThemeDescriptor& theme, const juce::String& title, const juce::String& message,
                juce::MessageBoxIconType icon)
            : juce::AlertWindow (title, message, icon, &host),
              look (theme)
        {
            setLookAndFeel (&look);
            setOpaque (false); // rounded corners over the window
            setColour (backgroundColourId, theme.surface);
            setColour (textColourId, theme.text);
            setColour (outlineColourId, theme.outline);
            host.addChildComponent (this); // off the desktop, where the constructor put it
        }

        ~Dialog() override { setLookAndFeel (nullptr); }

        void addNameField (const juce::String& initialName)
        {
            addTextEditor ("name", initialName);
            auto* field = getTextEditor ("name");
            const auto& t = look.theme();
            field->setColour (juce::TextEditor::backgroundColourId, t.background);
            field->setColour (juce::TextEditor::textColourId, t.backgroundText);
            field->setColour (juce::TextEditor::outlineColourId, t.outline);
            field->setColour (juce::TextEditor::focusedOutlineColourId, t.accent);
            field->setColour (juce::TextEditor::highlightColourId, t.accent.withAlpha (0.4f));
            field->setColour (juce::TextEditor::highlightedTextColourId, t.backgroundText);
            field->setColour (juce::CaretComponent::caretColourId, t.backgroundText);
            field->applyColourToAllText (t.backgroundText);
            // Whoever focuses the dialog focuses its first child, and the framework puts the buttons
            // first. Asking the field for focus once on opening was not enough: focus goes only to a
            // window that has it, and a dialog window just shown often got it a moment later - to
            // "Save", so the typed name went nowhere and Return saved an empty one. First in the
            // order (and above the buttons), the field is what the dialog gives focus to.
            field->setExplicitFocusOrder (1);
        }

        void addThemedButton (const juce::String& name, int result, const juce::KeyPress& key1, const juce::KeyPress& key2 = {})
        {
            addButton (name, result, key1, key2);
            const auto& t = look.theme();
            for (auto* child : getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    button->setColour (juce::TextButton::buttonColourId, t.background);
                    button->setColour (juce::TextButton::buttonOnColourId, t.accent);
                    button->setColour (juce::TextButton::textColourOffId, t.backgroundText);
                    button->setColour (juce::TextButton::textColourOnId, t.backgroundText);
                    button->setColour (juce::ComboBox::outlineColourId, t.outline);
                }
        }

        void open (std::function<void (int, const juce::String&)> answered)
        {
            // Read while the dialog is still there: the callback runs before the framework deletes it.
            auto callback = [safeThis = SafePointer<Dialog> (this), answered = std::move (answered)] (int result) {
                const auto typed = safeThis != nullptr ? safeThis->getTextEditorContents ("name") : juce::String();
                answered (result, typed);
            };
            sendLookAndFeelChange(); // lays out, now in its parent
            // The framework centres a dialog as a desktop window, dividing by the zoom of the layer
            // it is asked to centre on; inside that layer there is nothing to divide.
            setCentrePosition (getParentComponent()->getLocalBounds().getCentre());
            enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), true);
        }

    private:
        DialogLook look;
    };

    // A question with a text field; the callback gets the field's text, or nothing when cancelled.
    void askForName (juce::Component& owner, const juce::String& title, const juce::String& message,
                     const juce::String& initialName, const juce::String& confirmText,
                     std::function<void (const juce::String&)> onConfirm)
    {
        auto* dialog = new Dialog (dialogHost (owner), themeFor (owner), title, message, juce::MessageBoxIconType::NoIcon);
        dialog->addNameField (initialName);
        dialog->addThemedButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        dialog->addThemedButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        dialog->open ([onConfirm] (int result, const juce::String& text) {
            if (result == 1)
                onConfirm (text);
        });
    }

    void askOkCancel (juce::Component& owner, const juce::String& title, const juce::String& message,
                      const juce::String& confirmText, std::function<void()> onConfirm)
    {
        auto* dialog = new Dialog (dialogHost (owner), themeFor (owner), title, message, juce::MessageBoxIconType::QuestionIcon);
        dialog->addThemedButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        dialog->addThemedButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        dialog->open ([onConfirm] (int result, const juce::String&) {
            if (result == 1)
                onConfirm();
        });
    }

    void showWarning (juce::Component& owner, const juce::String& title, const juce::String& message)
    {
        auto* dialog = new Dialog (dialogHost (owner), themeFor (owner), title, message, juce::MessageBoxIconType::WarningIcon);
        dialog->addThemedButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        dialog->open ([] (int, const juce::String&) {});
    }
} // namespace

PresetBar::MenuButton::MenuButton (const juce::String& name) : juce::Button (name)
{
}

void PresetBar::MenuButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& theme = themeFor (*this);
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const juce::Rectangle<float> body (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));
    const juce::Rectangle<float> edge (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f));
    constexpr float cornerRadius = 4.0f;

    g.setColour (theme.surface);
    g.fillRoundedRectangle (body, cornerRadius);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (edge, cornerRadius, 1.0f);
    if (down || highlighted)
    {
        g.setColour (theme.outline.withAlpha (down ? 0.35f : 0.2f));
        g.fillRoundedRectangle (body, cornerRadius);
    }

    const auto d = 0.13f * juce::jmin (w, h);
    g.setColour (theme.text);
    for (const auto offset : { -2.0f * d, 0.0f, 2.0f * d })
        g.fillEllipse (w * 0.5f - d * 0.5f, h * 0.5f + offset - d * 0.5f, d, d);
}

PresetBar::PresetBar (PresetStore& storeToUse, Config configToUse)
    : store (storeToUse),
      config (std::move (configToUse)),
      menuButton (std::make_unique<MenuButton> ("Presets menu"))
{
    combo.setTextWhenNothingSelected ("Presets");
    combo.setTooltip ("Load a factory or saved preset");
    combo.onChange = [this] { handleSelection(); };

    menuButton->setTooltip ("Save, rename or delete a preset");
    menuButton->onClick = [this] { showMenu(); };

    addAndMakeVisible (combo);
    addAndMakeVisible (*menuButton);
    populate();
}

PresetBar::~PresetBar() = default;

int PresetBar::numFactoryEntries() const noexcept
{
    // Above this the IDs would run into the user presets' range.
    return juce::jmin (config.factoryNames.size(), maxFactoryEntries);
}

void PresetBar::populate()
{
    combo.clear (juce::dontSendNotification);

    if (numFactoryEntries() > 0)
    {
        combo.addSectionHeading ("Factory");
        for (int i = 0; i < numFactoryEntries(); ++i)
            combo.addItem (config.factoryNames[i], i + 1);
    }

    userNames = store.listUserPresets();
    if (! userNames.isEmpty())
    {
        combo.addSeparator();
        combo.addSectionHeading ("Saved");
        for (int j = 0; j < userNames.size(); ++j)
            combo.addItem (userNames[j], j + firstUserId);
    }

    // By name, not by ID: a preset saved elsewhere may have moved the loaded one down the list.
    if (currentUserPreset.isNotEmpty())
    {
        const auto index = userNames.indexOf (currentUserPreset);
        if (index >= 0)
            combo.setSelectedId (index + firstUserId, juce::dontSendNotification);
        else
            currentUserPreset.clear();
    }
    else if (factoryIndex >= 0 && factoryIndex < numFactoryEntries())
    {
        combo.setSelectedId (factoryIndex + 1, juce::dontSendNotification);
    }
    showModifiedMark();
}

// Text only: with the mark the combo has no entry selected, so choosing the entry again reloads it
// (and clears the mark). No entry's name holds a "*", which the store removes from names.
void PresetBar::showModifiedMark()
{
    if (const auto id = combo.getSelectedId(); modified && id != 0)
        combo.setText (combo.getItemText (combo.indexOfItemId (id)) + " *", juce::dontSendNotification);
}

void PresetBar::refresh()
{
    populate();
}

void PresetBar::selectFactory (juce::int32 position)
{
    factoryIndex = position;
    currentUserPreset.clear();
    modified = false;
    // Out of range still drops a user preset's name from the combo: it no longer describes the sound.
    combo.setSelectedId (position >= 0 && position < numFactoryEntries() ? position + 1 : 0, juce::dontSendNotification);
    showModifiedMark();
}

void PresetBar::follow (const Choice& choice)
{
    if (choice == followed)
        return;
    followed = choice;
    if (choice.userPreset.isNotEmpty())
    {
        currentUserPreset = choice.userPreset;
        factoryIndex = -1;
        modified = choice.modified;
        populate(); // lets go of a preset whose file is gone, as for one deleted meanwhile
    }
    else
    {
        selectFactory (choice.factoryPosition);
        modified = choice.modified;
        showModifiedMark();
    }
}

void PresetBar::handleSelection()
{
    const auto id = combo.getSelectedId();
    if (id == 0)
        return;

    if (id < firstUserId)
    {
        modified = false; // chosen again, even the same entry
        currentUserPreset.clear();
        factoryIndex = id - 1;
        if (config.onFactorySelected)
            config.onFactorySelected (id - 1);
        return;
    }

    const auto index = id - firstUserId;
    if (index >= userNames.size())
        return;

    const auto name = userNames[index];
    if (config.beforeUserPresetLoad)
        config.beforeUserPresetLoad();
    const auto result = store.loadUserPreset (name);
    if (result.wasOk())
    {
        currentUserPreset = name;
        factoryIndex = -1;
        modified = false;
        if (config.onUserPresetChosen)
            config.onUserPresetChosen (name);
    }
    if (config.afterUserPresetLoad)
        config.afterUserPresetLoad();
    if (result.failed())
    {
        notifyError (result.getErrorMessage());
        populate(); // drops a vanished preset and shows the previous selection again
    }
}

void PresetBar::showMenu()
{
    const auto userPresetLoaded = currentUserPreset.isNotEmpty();
    juce::PopupMenu menu;
    menu.addItem (saveItem, "Save", userPresetLoaded);
    menu.addItem (saveAsItem, "Save As...");
    menu.addSeparator();
    menu.addItem (renameItem, "Rename...", userPresetLoaded);
    menu.addItem (deleteItem, "Delete...", userPresetLoaded);
    // As the combo box does: the menu in the bar's theme, inside the plug-in's window.
    menu.setLookAndFeel (&getLookAndFeel());

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuButton.get()),
                        [safeThis = SafePointer<PresetBar> (this)] (int result) {
                            if (safeThis == nullptr)
                                return;
                            switch (result)
                            {
                                case saveItem:
                                    if (const auto saved = safeThis->store.saveUserPreset (safeThis->currentUserPreset, true); saved.failed())
                                        safeThis->notifyError (saved.getErrorMessage());
                                    else
                                        safeThis->afterMutation (safeThis->currentUserPreset);
                                    break;
                                case saveAsItem:
                                    safeThis->doSaveAs ({});
                                    break;
                                case renameItem:
                                    safeThis->doRename();
                                    break;
                                case deleteItem:
                                    safeThis->doDelete();
                                    break;
                                default: // dismissed
                                    break;
                            }
                        });
}

void PresetBar::doSaveAs (const juce::String& initialName)
{
    askForName (*this, "Save preset", "Name this preset:", initialName, "Save",
                [safeThis = SafePointer<PresetBar> (this)] (const juce::String& typed) {
                    if (safeThis == nullptr)
                        return;
                    const auto clean = PresetStore::sanitizeName (typed);
                    if (clean.isEmpty())
                    {
                        safeThis->notifyError ("Please enter a valid preset name.");
                        return;
                    }

                    const auto save = [safeThis, clean] {
                        if (safeThis == nullptr)
                            return;
                        const auto result = safeThis->store.saveUserPreset (clean, true);
                        if (result.wasOk())
                            safeThis->afterMutation (clean);
                        else
                            safeThis->notifyError (result.getErrorMessage());
                    };

                    if (safeThis->store.userPresetExists (clean))
                        askOkCancel (*safeThis, "Overwrite preset",
                                     "A preset named " + quoted (clean) + " already exists. Overwrite it?", "Overwrite", save);
                    else
                        save();
                });
}

void PresetBar::doRename()
{
    if (currentUserPreset.isEmpty())
        return;

    const auto oldName = currentUserPreset;
    askForName (*this, "Rename preset", "New name for " + quoted (oldName) + ":", oldName, "Rename",
                [safeThis = SafePointer<PresetBar> (this), oldName] (const juce::String& typed) {
                    if (safeThis == nullptr)
                        return;
                    const auto result = safeThis->store.renameUserPreset (oldName, typed);
                    if (result.failed())
                    {
                        safeThis->notifyError (result.getErrorMessage());
                        return;
                    }
                    safeThis->currentUserPreset = PresetStore::sanitizeName (typed);
                    if (safeThis->currentUserPreset.isNotEmpty())
                        safeThis->factoryIndex = -1;
                    if (safeThis->config.onUserPresetRenamed)
                        safeThis->config.onUserPresetRenamed (safeThis->currentUserPreset);
                    safeThis->populate();
                });
}

void PresetBar::doDelete()
{
    if (currentUserPreset.isEmpty())
        return;

    const auto name = currentUserPreset;
    askOkCancel (*this, "Delete preset", "Delete the preset " + quoted (name) + "? This cannot be undone.", "Delete",
                 [safeThis = SafePointer<PresetBar> (this), name] {
                     if (safeThis == nullptr)
                         return;
                     const auto result = safeThis->store.deleteUserPreset (name);
                     if (result.failed())
                     {
                         safeThis->notifyError (result.getErrorMessage());
                         return;
                     }
                     safeThis->currentUserPreset.clear();
                     if (safeThis->config.onUserPresetRenamed)
                         safeThis->config.onUserPresetRenamed ({});
                     safeThis->populate();
                 });
}

// Saved: the sound is the preset's again.
void PresetBar::afterMutation (const juce::String& name)
{
    currentUserPreset = name;
    if (name.isNotEmpty())
        factoryIndex = -1;
    modified = false;
    if (config.onUserPresetChosen)
        config.onUserPresetChosen (name);
    populate();
}

void PresetBar::notifyError (const juce::String& message)
{
    if (config.onError)
        config.onError (message);
    else
        showWarning (*this, "Presets", message);
}

void PresetBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto b = juce::jmin (juce::jmax (h, 24), w, 40);
    menuButton->setBounds (w - b, 0, b, h);
    combo.setBounds (0, 0, (w - b) - juce::jmin (w - b, 4), h);
}

} // namespace vexo_ui
