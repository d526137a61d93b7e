#include "tool_process.h"
#include "unique_temporary_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using quelvane::testing::runTool;

namespace
{
// Every file under a folder with its text, to compare before and after.
std::map<juce::String, juce::String> filesUnder (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files[f.getRelativePathFrom (folder)] = f.loadFileAsString();
    return files;
}
} // namespace

// The tools open the window, which keeps the user's zoom and skin in the user's settings file and
// moves one an earlier build left in ~/Quelvane: a tool's run leaves the user's home as it was,
// whichever of the two files is there.
TEST (ToolsAndUserSettings, LeaveTheUsersHomeAsItWas)
{
    const auto home = quelvane::test::uniqueTemporaryPath ("quelvane-user-home");
    const auto out = quelvane::test::uniqueTemporaryPath ("quelvane-tool-out");
    const std::string realHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    const char* settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"theme\" val=\"brasswork\"/>\n"
                           "  <VALUE name=\"zoom\" val=\"1.25\"/>\n</PROPERTIES>\n";
    for (const char* where : { ".config/Quelvane/Quelvane UI.settings", "Quelvane/Quelvane UI.settings" })
    {
        SCOPED_TRACE (where);
        home.deleteRecursively();
        const auto file = home.getChildFile (where);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (settings));
        const auto before = filesUnder (home);

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        const auto snapshot = runTool (QUELVANE_SNAPSHOT_TOOL, { "window", "--theme", "neonGrid86", "--zoom", "1.5", "--out", out.getFullPathName() });
        const auto contrast = runTool (QUELVANE_CONTRAST_TOOL, { "--theme", "neonGrid86" });
        setenv ("HOME", realHome.c_str(), 1);

        EXPECT_EQ (snapshot.exitCode, 0) << snapshot.output;
        EXPECT_EQ (contrast.exitCode, 0) << contrast.output;
        EXPECT_EQ (filesUnder (home), before);
    }
    home.deleteRecursively();
    out.deleteRecursively();
}
