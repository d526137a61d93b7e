#include "ui_settings.h"

#include "editor_layout.h"
#include "theme_descriptor.h"

namespace quelvane
{

namespace
{
    const juce::Identifier themeProperty ("theme");
    const juce::Identifier zoomProperty ("editorZoom");

    // Earlier builds kept the file in a folder of its own straight in the home folder, where the
    // framework puts it on Linux. The first open moves it beside the presets, once: after that the
    // new file exists and an old one is left alone.
    juce::PropertiesFile::Options openedSettings (const juce::String& applicationName)
    {
        auto options = uiSettingsOptions (applicationName);
#if JUCE_LINUX || JUCE_BSD
        const auto file = options.getDefaultFile();
        const auto oldFolder = juce::File ("~").getChildFile (applicationName);
        const auto old = oldFolder.getChildFile (file.getFileName());
        if (old.existsAsFile() && ! file.exists() && file.getParentDirectory().createDirectory().wasOk()
            && old.moveFileTo (file))
            oldFolder.deleteFile(); // only when nothing of the user's is left in it
#endif
        return options;
    }
} // namespace

juce::PropertiesFile::Options uiSettingsOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName + " UI";
    options.filenameSuffix = "settings";
    options.folderName = applicationName;
#if JUCE_LINUX || JUCE_BSD
    // The framework would make a visible folder in the home folder; the settings belong in the per-user
    // configuration folder, beside the presets. (An absolute folder name is taken as it is.)
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (applicationName).getFullPathName();
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::String ThemeSettings::currentThemeId() const
{
    const auto fromState = processor.windowSetting (themeProperty).toString();
    if (fromState.isNotEmpty())
        return fromState;
    juce::PropertiesFile file (openedSettings (applicationName));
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
    if (processor.windowSetting (themeProperty).toString() != id)
        processor.storeWindowSetting (themeProperty, id);
}

void ThemeSettings::storeUserThemeId (const juce::String& id)
{
    storeThemeId (id);
    juce::PropertiesFile file (openedSettings (applicationName));
    file.setValue ("theme", id);
    file.saveIfNeeded();
}

double ZoomSettings::stateZoom() const
{
    const auto stored = processor.windowSetting (zoomProperty);
    return stored.isVoid() ? 0.0 : static_cast<double> (stored);
}

double ZoomSettings::settingsZoom() const
{
    juce::PropertiesFile file (openedSettings (applicationName));
    return file.getDoubleValue ("zoom", 0.0);
}

void ZoomSettings::storeStateZoom (double zoom)
{
    const auto stored = processor.windowSetting (zoomProperty);
    if (stored.isVoid() || ! layout::nearlyEqual (static_cast<double> (stored), zoom))
        processor.storeWindowSetting (zoomProperty, zoom);
}

void ZoomSettings::storeZoom (double zoom)
{
    juce::PropertiesFile file (openedSettings (applicationName));
    file.setValue ("zoom", zoom);
    file.saveIfNeeded();
}

} // namespace quelvane
