#include "ui_settings.h"

#include "editor_layout.h"
#include "theme_descriptor.h"

namespace quelvane
{

namespace
{
    const juce::Identifier themeProperty ("theme");
    const juce::Identifier zoomProperty ("editorZoom");
} // namespace

juce::PropertiesFile::Options uiSettingsOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName + " UI";
    options.filenameSuffix = "settings";
    options.folderName = applicationName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::String ThemeSettings::currentThemeId() const
{
    const auto fromState = parameters.state.getProperty (themeProperty).toString();
    if (fromState.isNotEmpty())
        return fromState;
    juce::PropertiesFile file (uiSettingsOptions (applicationName));
    const auto fromFile = file.getValue ("theme");
    if (fromFile.isNotEmpty())
        return fromFile;
    if (defaultThemeId.isNotEmpty())
        for (const auto& theme : vexo_ui::builtInThemes())
            if (theme.id == defaultThemeId)
                return defaultThemeId;
    return vexo_ui::defaultTheme().id;
}

void ThemeSettings::storeThemeId (const juce::String& id)
{
    if (parameters.state.getProperty (themeProperty).toString() != id)
        parameters.state.setProperty (themeProperty, id, nullptr);
}

void ThemeSettings::storeUserThemeId (const juce::String& id)
{
    storeThemeId (id);
    juce::PropertiesFile file (uiSettingsOptions (applicationName));
    file.setValue ("theme", id);
    file.saveIfNeeded();
}

double ZoomSettings::stateZoom() const
{
    return static_cast<double> (parameters.state.getProperty (zoomProperty, 0.0));
}

double ZoomSettings::settingsZoom() const
{
    juce::PropertiesFile file (uiSettingsOptions (applicationName));
    return file.getDoubleValue ("zoom", 0.0);
}

void ZoomSettings::storeStateZoom (double zoom)
{
    const double stored = static_cast<double> (parameters.state.getProperty (zoomProperty, -1.0));
    if (! layout::nearlyEqual (stored, zoom))
        parameters.state.setProperty (zoomProperty, zoom, nullptr);
}

void ZoomSettings::storeZoom (double zoom)
{
    juce::PropertiesFile file (uiSettingsOptions (applicationName));
    file.setValue ("zoom", zoom);
    file.saveIfNeeded();
}

} // namespace quelvane
