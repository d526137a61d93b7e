/*
 * Checks where the UI settings file lives and how a file left in the earlier home-folder location
 * is moved. Each test points HOME at a fresh temporary folder and restores it afterwards. The zoom
 * and theme objects read and write the same file under .config/Quelvane. The move test plants an
 * old file, and sometimes a new file or an unrelated user file. It then reads through the settings
 * objects and checks which files and folders remain.
 */
#include "quelvane_processor.h"
#include "ui_settings.h"
#include "unique_temporary_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace quelvane;

namespace
{
// A home of the test's own, as the framework finds the user's folders from HOME.
struct SettingsHome : ::testing::Test
{
    juce::File home = quelvane::test::uniqueTemporaryPath ("quelvane-settings-home");
    // An unset HOME is kept as an empty string, so TearDown then sets HOME to empty rather than
    // removing it.
    std::string realHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    QuelvaneProcessor processor;
    // These are built before SetUp changes HOME, yet the tests expect them to use the test home,
    // so they must resolve the file path when used, not when constructed.
    ZoomSettings zoom { processor, "Quelvane" };
    ThemeSettings theme { processor, "Quelvane", "vexoSteel" };

    void SetUp() override
    {
        home.createDirectory();
        // The final 1 makes setenv overwrite the existing value.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        setenv ("HOME", realHome.c_str(), 1);
        home.deleteRecursively();
    }

    juce::File configFile() const { return home.getChildFile (".config/Quelvane/Quelvane UI.settings"); }
    juce::File oldFolder() const { return home.getChildFile ("Quelvane"); }
    juce::File oldFile() const { return oldFolder().getChildFile ("Quelvane UI.settings"); }

    // Writes the zoom and theme keys in XML, which the settings objects are expected to read back,
    // as the 1.5 and brasswork checks show.
    static void write (const juce::File& file, double zoomValue, const juce::String& themeId)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings (file, options);
        settings.setValue ("zoom", zoomValue);
        settings.setValue ("theme", themeId);
        ASSERT_TRUE (settings.save());
    }
};
} // namespace

TEST_F (SettingsHome, KeptInTheConfigurationFolderNotInSight)
{
    EXPECT_EQ (uiSettingsOptions ("Quelvane").getDefaultFile(), configFile());
    zoom.storeZoom (1.25);
    theme.storeUserThemeId ("nightwire");
    EXPECT_TRUE (configFile().existsAsFile());
    // Storing must not recreate the old folder in the home.
    EXPECT_FALSE (oldFolder().exists());
    EXPECT_DOUBLE_EQ (zoom.settingsZoom(), 1.25);
}

// Earlier builds wrote ~/Quelvane/Quelvane UI.settings: the first use moves it, once, and never
// takes anything else of the user's with it.
TEST_F (SettingsHome, AnEarlierFileMovesOnce)
{
    struct Case
    {
        const char* what;
        bool newFileToo; // then the new one counts and the old one stays
        bool userFileBeside; // then the old folder stays
    };
    const Case cases[] {
        { "only the old file", false, false },
        { "a file of the user's beside it", false, true },
        { "both files", true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a home with neither folder, so the previous case's move cannot
        // leak in.
        oldFolder().deleteRecursively();
        home.getChildFile (".config").deleteRecursively();
        oldFolder().createDirectory();
        write (oldFile(), 1.5, "brasswork");
        // Kept to prove the old file is left byte for byte when a new file already exists.
        const auto oldText = oldFile().loadFileAsString();
        if (c.newFileToo)
        {
            configFile().getParentDirectory().createDirectory();
            write (configFile(), 0.8, "nightwire");
        }
        const auto beside = oldFolder().getChildFile ("notes.txt");
        if (c.userFileBeside)
        {
            ASSERT_TRUE (beside.replaceWithText ("mine"));
        }

        // Reading the settings is what triggers the move, so these reads come before the file
        // checks.
        EXPECT_DOUBLE_EQ (zoom.settingsZoom(), c.newFileToo ? 0.8 : 1.5);
        EXPECT_EQ (theme.currentThemeId(), c.newFileToo ? "nightwire" : "brasswork");
        EXPECT_TRUE (configFile().existsAsFile());
        EXPECT_EQ (oldFile().existsAsFile(), c.newFileToo);
        // The old folder is removed only when it ends up empty.
        EXPECT_EQ (oldFolder().isDirectory(), c.newFileToo || c.userFileBeside);
        if (c.newFileToo)
        {
            EXPECT_EQ (oldFile().loadFileAsString(), oldText);
        }
        if (c.userFileBeside)
        {
            EXPECT_EQ (beside.loadFileAsString(), "mine");
        }

        // Once moved, a later old file is someone else's business.
        if (! c.newFileToo)
        {
            oldFolder().createDirectory();
            // A new file now exists, so this fresh old file is ignored: zoom stays 1.5 and the old
            // file stays in place.
            write (oldFile(), 2.0, "vexoModern");
            EXPECT_DOUBLE_EQ (zoom.settingsZoom(), 1.5);
            EXPECT_TRUE (oldFile().existsAsFile());
        }
    }
}
