/*
 * Runs the two command-line tools, the snapshot renderer and the contrast auditor, as separate
 * processes through runTool. The tests check exit codes, the files written and the text printed.
 * Success exits with 0, and a usage mistake exits with 2 after printing "Usage:". Tests that write
 * files give the tool their own temporary folder, created empty and deleted when the test ends.
 */
#include "tool_process.h"
#include "unique_temporary_path.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <regex>

using quelvane::testing::runTool;

namespace
{
// Creates a fresh, uniquely named folder on construction and deletes it with everything in it on
// destruction, so each test starts empty and leaves nothing behind.
struct TempFolder
{
    juce::File path = quelvane::test::uniqueTemporaryPath ("quelvane-ui-tools");
    TempFolder() { path.createDirectory(); }
    ~TempFolder() { path.deleteRecursively(); }
};
} // namespace

TEST (SnapshotTool, DrawsTheGalleryOfEveryThemeAtTheZoom)
{
    TempFolder out;
    const auto run = runTool (QUELVANE_SNAPSHOT_TOOL, { "gallery", "--theme", "all", "--zoom", "1.5", "--out", out.path.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto files = out.path.findChildFiles (juce::File::findFiles, false, "*.png");
    // There is exactly one PNG per built-in theme and nothing else, each named gallery-<id>.png.
    EXPECT_EQ (files.size(), 8);
    for (const char* id : { "vexoModern", "spaceAge66", "neonGrid86", "driftwood77", "nightwire", "brasswork", "vexoSteel", "vexoBronze" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (out.path.getChildFile (juce::String ("gallery-") + id + ".png"));
        ASSERT_TRUE (image.isValid()) << id;
        EXPECT_EQ (image.getWidth(), 1140) << id; // 760 x 620 at 1.5
        EXPECT_EQ (image.getHeight(), 930) << id;
    }
}

TEST (SnapshotTool, MistakesAreUsageErrorsAndWriteNothing)
{
    TempFolder out;
    // Each list is wrong in one way: a theme given in display case, a zero, non-numeric or missing
    // zoom, an unknown option or command, a band outside 1 to 4 or not a number, a program name or
    // number the tool has none for, or a missing program value.
    const juce::StringArray mistakes[] { { "--theme", "VexoModern" }, { "--zoom", "0" }, { "--zoom", "2x" }, { "--zoom" }, { "--colour" }, { "window-of-nothing" }, { "--zoom=0" }, { "--focus", "0" }, { "--focus", "5" }, { "--focus=one" }, { "--program", "No Such Plate" }, { "--program", "23" }, { "--program" } };
    for (const auto& args : mistakes)
    {
        auto withOut = args;
        // Every run gets the real output folder, so a run that got far enough to write before
        // refusing would leave a file there.
        withOut.addArray ({ "--out", out.path.getFullPathName() });
        const auto run = runTool (QUELVANE_SNAPSHOT_TOOL, withOut);
        EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ") << "\n"
                                    << run.output;
        EXPECT_TRUE (run.output.contains ("Usage:")) << run.output;
    }
    // Checked once after all runs: none of the refused runs wrote a file or folder.
    EXPECT_EQ (out.path.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (ContrastTool, ReportsEveryTextOfEveryTheme)
{
    const auto run = runTool (QUELVANE_CONTRAST_TOOL, {});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // One line per audited text: the theme id, a description of at least 48 characters, two
    // numbers with two decimals, PASS or FAIL, and then the background and ink as six lowercase
    // hex digits.
    const std::regex line (R"(^\S+ +.{48,}? +\d+\.\d\d +\d\.\d\d  (PASS|FAIL)  bg #[0-9a-f]{6} ink #[0-9a-f]{6}$)");
    const std::regex total (R"(^\w+: \d+ of \d+ fail$)");
    int lines = 0, totals = 0;
    // trimEnd drops the trailing newline so no empty last line reaches the line pattern.
    for (const auto& text : juce::StringArray::fromLines (run.output.trimEnd()))
    {
        const std::string s = text.toStdString();
        if (std::regex_match (s, total))
            ++totals;
        else
        {
            EXPECT_TRUE (std::regex_match (s, line)) << s;
            ++lines;
        }
    }
    EXPECT_EQ (totals, 8);
    // There is one total per theme and at least ten audited texts per theme.
    EXPECT_GE (lines, 8 * 10);

    const auto one = runTool (QUELVANE_CONTRAST_TOOL, { "--theme", "nightwire", "--failures-only" });
    EXPECT_EQ (one.exitCode, 0);
    // With --failures-only the theme's total still prints, either first when nothing fails or
    // after the failing lines.
    EXPECT_TRUE (one.output.startsWith ("nightwire") || one.output.contains ("\nnightwire: ")) << one.output;
    EXPECT_EQ (runTool (QUELVANE_CONTRAST_TOOL, { "--theme", "nosuch" }).exitCode, 2);
    const auto joined = runTool (QUELVANE_CONTRAST_TOOL, { "--theme=nightwire", "--failures-only" });
    EXPECT_EQ (joined.exitCode, 0);
    // The joined --theme=value form must give byte-for-byte the same report as the separate form.
    EXPECT_EQ (joined.output, one.output);
    for (const juce::StringArray& mistake : { juce::StringArray { "--zoom=9" }, juce::StringArray { "--theme" }, juce::StringArray { "--colour" } })
    {
        const auto refused = runTool (QUELVANE_CONTRAST_TOOL, mistake);
        EXPECT_EQ (refused.exitCode, 2) << mistake.joinIntoString (" ");
        EXPECT_TRUE (refused.output.contains ("Usage:")) << refused.output;
    }
}

TEST (CommandLineTools, EachTellsItsVersion)
{
    for (const auto& [tool, name] : { std::pair { QUELVANE_SNAPSHOT_TOOL, "quelvane-snapshot" }, std::pair { QUELVANE_CONTRAST_TOOL, "quelvane-contrast" } })
    {
        const auto run = runTool (tool, { "--version" });
        EXPECT_EQ (run.exitCode, 0) << name;
        // --version prints only the tool's name and the build's version string.
        EXPECT_EQ (run.output.trim(), juce::String (name) + " " + QUELVANE_VERSION_STRING);
        const auto help = runTool (tool, { "--help" });
        EXPECT_EQ (help.exitCode, 0) << name;
        EXPECT_TRUE (help.output.contains ("--version")) << help.output;
    }
}

// The window of a program named in any case is the window of its number; bands count 1 to 4, as in
// the parameter IDs, so band 1 is the window's first focus.
TEST (SnapshotTool, TakesAProgramByNumberOrNameAndABandFromOneToFour)
{
    TempFolder out;
    // Renders the nightwire window into its own subfolder and returns the PNG's raw bytes, so two
    // runs count as equal only if they wrote identical files.
    auto windowFor = [&out] (const juce::String& name, const juce::StringArray& options) {
        const auto folder = out.path.getChildFile (name);
        folder.createDirectory();
        auto args = options;
        args.addArray ({ "window", "--theme", "nightwire", "--out=" + folder.getFullPathName() });
        const auto run = runTool (QUELVANE_SNAPSHOT_TOOL, args);
        EXPECT_EQ (run.exitCode, 0) << options.joinIntoString (" ") << "\n"
                                    << run.output;
        juce::MemoryBlock png;
        folder.getChildFile ("window-nightwire.png").loadFileAsData (png);
        EXPECT_GT (png.getSize(), 0u) << name;
        return png;
    };
    const auto byNumber = windowFor ("number", { "--program", "7" });
    // Program names match in any case, so "water BOWL" and the joined "--program=Water Bowl" must
    // give program 7's window.
    EXPECT_TRUE (windowFor ("name", { "--program", "water BOWL" }) == byNumber);
    EXPECT_TRUE (windowFor ("joined", { "--program=Water Bowl" }) == byNumber);
    EXPECT_FALSE (windowFor ("other", { "--program", "Glass Gong" }) == byNumber);

    const auto fresh = windowFor ("fresh", {});
    // With no --focus the window opens on band 1, and band 4 gives a different picture.
    EXPECT_TRUE (windowFor ("band1", { "--focus", "1" }) == fresh);
    EXPECT_FALSE (windowFor ("band4", { "--focus", "4" }) == fresh);
}

// Text drawn in one skin must not leave its glyphs behind for the next: a skin drawn after the
// others is the same picture as that skin drawn first, in a process of its own.
TEST (SnapshotTool, EverySkinDrawnAfterTheOthersIsTheSkinDrawnAlone)
{
    // together holds every skin drawn in one process, and alone holds each skin drawn by a process
    // of its own.
    TempFolder together, alone;
    const auto all = runTool (QUELVANE_SNAPSHOT_TOOL, { "window", "--theme", "all", "--out", together.path.getFullPathName() });
    ASSERT_EQ (all.exitCode, 0) << all.output;

    // Both versions of each picture are copied to the test output folder, so a mismatch can be
    // inspected after the temporary folders are gone.
    const juce::File kept = juce::File (QUELVANE_TEST_OUTPUT_DIR).getChildFile ("skin-after-others");
    kept.createDirectory();
    for (const char* id : { "vexoModern", "spaceAge66", "neonGrid86", "driftwood77", "nightwire", "brasswork", "vexoSteel", "vexoBronze" })
    {
        const auto single = runTool (QUELVANE_SNAPSHOT_TOOL, { "window", "--theme", id, "--out", alone.path.getFullPathName() });
        ASSERT_EQ (single.exitCode, 0) << single.output;
        const auto name = juce::String ("window-") + id + ".png";
        const auto first = juce::ImageFileFormat::loadFrom (alone.path.getChildFile (name));
        const auto later = juce::ImageFileFormat::loadFrom (together.path.getChildFile (name));
        ASSERT_TRUE (first.isValid() && later.isValid()) << id;
        alone.path.getChildFile (name).copyFileTo (kept.getChildFile (juce::String ("alone-") + name));
        together.path.getChildFile (name).copyFileTo (kept.getChildFile (juce::String ("after-others-") + name));

        ASSERT_EQ (first.getBounds(), later.getBounds()) << id;
        int differing = 0;
        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                differing += first.getPixelAt (x, y) != later.getPixelAt (x, y) ? 1 : 0;
        // Exact equality with no tolerance: any glyph left over from an earlier skin changes at
        // least one pixel.
        EXPECT_EQ (differing, 0) << id << ": pictures kept in " << kept.getFullPathName();
    }
}

// The tool audits what the window paints itself and its open preset list, and every text of the
// lamp, the thumbnails' buttons, the plate count and the menu reads in every skin.
TEST (ContrastTool, AuditsPaintedTextsAndMenusAndOursPass)
{
    const auto run = runTool (QUELVANE_CONTRAST_TOOL, {});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // These descriptions must appear, which shows the audit found texts the window paints itself
    // and the entries of its open preset list.
    for (const char* text : { "text 'LIMIT'", "text 'PLATES'", "text 'Factory' (Factory)", "text 'Default Plate'", "button 'M' (M)" })
        EXPECT_EQ (run.output.indexOf (text) >= 0, true) << text;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        for (const char* ours : { "'LIMIT'", "'PLATES'", "(M)", "(S)", "button '1'", "button '2'", "button '3'", "button '4'",
                                  "(helpButton)", "'drag driver", "'Factory'", "'Default Plate'", "Hz-", "'DEC'", "'LVL'" })
            if (line.contains (ours))
            {
                // Any line naming one of these texts, in any skin, must report PASS.
                EXPECT_TRUE (line.contains ("PASS")) << line;
            }

    // And nothing else the window shows falls short, in any skin.
    int totals = 0;
    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        EXPECT_FALSE (line.contains ("  FAIL  ")) << line;
        if (line.matchesWildcard ("*: * of * fail", false))
        {
            ++totals;
            // Every theme's total must read zero failures, and all 8 totals must be present.
            EXPECT_TRUE (line.contains (": 0 of ")) << line;
        }
    }
    EXPECT_EQ (totals, 8);
}
