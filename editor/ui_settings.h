#pragma once

#include "editor_link.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvane
{

// The per-user UI settings file: "theme" and "zoom", shared by every instance of the plug-in and
// the standalone app. It lives in the per-user configuration folder (~/.config/Quelvane on Linux),
// where a file left in ~/Quelvane by earlier builds is moved on first use.
juce::PropertiesFile::Options uiSettingsOptions (const juce::String& applicationName);

// The theme in use: the instance's own (state property "theme"), else the user's last skin, else
// the given default when it is a built-in theme, else the kit's default.
struct ThemeSettings
{
    EditorLink& processor;
    juce::String applicationName;
    juce::String defaultThemeId;

    juce::String currentThemeId() const;
    void storeThemeId (const juce::String& id);
    // The user's choice from the menu: the instance's state and the settings file both.
    void storeUserThemeId (const juce::String& id);
};

// The window's zoom, per instance ("editorZoom" in the state) and per user.
struct ZoomSettings
{
    EditorLink& processor;
    juce::String applicationName;

    double stateZoom() const; // "editorZoom" of the instance, 0 when absent
    double settingsZoom() const; // "zoom" of the user, 0 when absent
    void storeStateZoom (double zoom); // only when it differs
    void storeZoom (double zoom); // the user's "zoom", written at once
};

} // namespace quelvane
