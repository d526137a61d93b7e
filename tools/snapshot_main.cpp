// quelvane-snapshot: draws the window's parts headless into PNG files, so anyone can look at what
// the code draws.
#include "command_line.h"
#include "component_snapshot.h"
#include "controls_gallery.h"
#include "display_gallery.h"
#include "plate_gallery.h"
#include "editor_layout.h"
#include "plate_editor.h"
#include "private_home.h"
#include "font_routing.h"
#include "quelvane_processor.h"
#include "theme_descriptor.h"
#include "ui_gallery.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <functional>

namespace
{
// The text printed for --help on stdout and after every usage error on stderr; its subject names
// are the words main accepts, "window" plus each entry of subjects.
const char* const usage =
    "Usage: quelvane-snapshot [SUBJECT...] [--theme ID|all] [--zoom F] [--out DIR]\n"
    "                         [--program N|NAME] [--state FILE] [--focus BAND] [--about]\n"
    "       quelvane-snapshot --help | --version\n"
    "Draws parts of the window headless, one PNG per subject and theme: DIR/SUBJECT-THEME.png.\n"
    "Subjects (default: all of them):\n"
    "  window    the whole plug-in window of a fresh processor, at the zoom\n"
    "  gallery   the UI kit: every knob style, toggles, a combo box, a pop-up menu, the six fonts\n"
    "  controls  knobs at their ends and middle, crossover dividers idle, hovered and dragged,\n"
    "            the plate-count selector\n"
    "  plates    the plate view in every metal, stiff and limp, each band, mid-slosh and mid-orbit;\n"
    "            the thumbnails focused, sounding and off\n"
    "  displays  level meters at -60, -12 and 0 dBFS, the limiter lamp off and lit, the spectrum of a\n"
    "            known signal, the sidechain panel enabled and disabled\n"
    "Options (each also as --option=VALUE):\n"
    "  --theme ID|all  a theme id (default: all eight)\n"
    "  --zoom F        scale, 0.5 to 4 (default 1)\n"
    "  --out DIR       folder for the PNG files (default: the current folder)\n"
    "  --program N|NAME\n"
    "                  the window shows a factory program first, by number (0-22) or name\n"
    "                  in any case\n"
    "  --state FILE    the window shows a state saved by a host (binary, or the XML inside it)\n"
    "  --focus BAND    the window focuses band 1-4 (Low to High, as in the parameter IDs)\n"
    "  --about         the window shows its about box\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "Exit status: 0 when every file was written, 1 when one could not be, 2 for a usage error.\n";

// Prints the message, then the whole usage text, to stderr and returns 2, the usage-error exit
// status, so main can return the result directly.
int usageError (const juce::String& message)
{
    std::fprintf (stderr, "quelvane-snapshot: %s\n%s", message.toRawUTF8(), usage);
    return 2;
}

// One drawable page. name is both the word matched on the command line and the first part of the
// PNG file name. make builds a fresh component for one theme and processor. width and height are
// the fixed size the component gets before it is drawn.
struct Subject
{
    const char* name;
    std::function<std::unique_ptr<juce::Component> (const vexo_ui::ThemeDescriptor&, quelvane::QuelvaneProcessor&)> make;
    int width, height;
};

// The window is not in this table: its processor needs state, program and theme before its editor
// is built, so main draws it in a loop of its own.
const Subject subjects[] {
    { "gallery", [] (const auto& theme, auto&) { return std::make_unique<quelvane::tools::UiGallery> (theme); },
      quelvane::tools::UiGallery::width, quelvane::tools::UiGallery::height },
    { "controls",
      [] (const auto& theme, auto& processor) { return std::make_unique<quelvane::tools::ControlsGallery> (theme, processor); },
      quelvane::tools::ControlsGallery::width, quelvane::tools::ControlsGallery::height },
    { "displays",
      [] (const auto& theme, auto& processor) { return std::make_unique<quelvane::tools::DisplayGallery> (theme, processor); },
      quelvane::tools::DisplayGallery::width, quelvane::tools::DisplayGallery::height },
    { "plates",
      [] (const auto& theme, auto& processor) { return std::make_unique<quelvane::tools::PlateGallery> (theme, processor); },
      quelvane::tools::PlateGallery::width, quelvane::tools::PlateGallery::height },
};
} // namespace

int main (int argc, char* argv[])
{
    // Components, fonts and images need the GUI side of the framework set up for the whole of
    // main, even with no window on screen.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::String themeId ("all");
    float zoom = 1.0f;
    juce::File out = juce::File::getCurrentWorkingDirectory();
    std::vector<const Subject*> chosen;
    // program stays -1 when none is typed, and then no program is set. focus counts bands from 1,
    // as typed, and defaults to band 1.
    int program = -1, focus = 1;
    juce::File stateFile;
    bool window = false, about = false;

    quelvane::tools::CommandLine line ("quelvane-snapshot");
    // An option's text stays empty when the option is not typed, and an option typed with an empty
    // value ("--theme=") is treated the same way.
    std::string themeText, zoomText, outText, programText, stateText, focusText;
    std::vector<std::string> words;
    line.value ("--theme", themeText);
    line.value ("--zoom", zoomText);
    line.value ("--out", outText);
    line.value ("--program", programText);
    line.value ("--state", stateText);
    line.value ("--focus", focusText);
    line.flag ("--about", about);
    line.words (words);
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    // The error is held until after the help and version checks, so --help or --version still
    // answers when another argument is wrong.
    const auto error = line.parse (args);
    if (line.wantsHelp())
    {
        std::fputs (usage, stdout);
        return 0;
    }
    if (line.wantsVersion())
    {
        std::printf ("%s\n", quelvane::tools::versionLine ("quelvane-snapshot").toRawUTF8());
        return 0;
    }
    if (error.isNotEmpty())
        return usageError (error);

    auto given = [] (const std::string& text) { return juce::String::fromUTF8 (text.c_str()); };
    if (! themeText.empty())
        themeId = given (themeText);
    if (! zoomText.empty())
    {
        const auto value = given (zoomText);
        zoom = value.getFloatValue();
        // Only digits and dots pass, so "-1", "1e0" and " 2" are refused. "0.75" gives 0.75 and
        // passes; "5" is above 4 and fails.
        if (! value.containsOnly ("0123456789.") || zoom < 0.5f || zoom > 4.0f)
            return usageError ("zoom \"" + value + "\" is not a number from 0.5 to 4");
    }
    if (! outText.empty())
        out = juce::File::getCurrentWorkingDirectory().getChildFile (given (outText));
    if (! programText.empty())
    {
        // factoryProgramFor takes a number or a name. When it finds nothing, the message gives the
        // valid number range, 0 to programCount - 1.
        const auto found = quelvane::tools::factoryProgramFor (given (programText));
        if (! found)
            return usageError ("unknown program \"" + given (programText) + "\": give its number, 0 to "
                               + juce::String (quelvane::QuelvaneProcessor::programCount - 1) + ", or its name");
        program = *found;
    }
    if (! focusText.empty())
    {
        const auto value = given (focusText).trim();
        focus = value.getIntValue();
        // The value is trimmed first, so " 3 " gives band 3. "0", "5", "2.5" and "+1" fail the
        // digit test or the range test.
        if (value.isEmpty() || ! value.containsOnly ("0123456789") || focus < 1 || focus > 4)
            return usageError ("--focus \"" + given (focusText) + "\" is not a band from 1 to 4");
    }
    if (! stateText.empty())
    {
        stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (given (stateText));
        // Checked now, before any drawing, so a missing state file is a usage error with status 2
        // rather than a failure later.
        if (! stateFile.existsAsFile())
            return usageError ("no state file " + stateFile.getFullPathName());
    }
    // Words are matched exactly, case included. "window" only sets the flag. Every other word must
    // name a table entry, and a word given twice is drawn and written twice.
    for (const auto& word : words)
    {
        const auto arg = given (word);
        if (arg == "window")
        {
            window = true;
            continue;
        }
        const Subject* found = nullptr;
        for (const auto& subject : subjects)
            if (arg == subject.name)
                found = &subject;
        if (found == nullptr)
            return usageError ("unknown argument \"" + arg + "\"");
        chosen.push_back (found);
    }
    // With no subject words at all, everything is drawn: the window plus every table entry. Typing
    // only "window" draws the window alone.
    if (chosen.empty() && ! window)
    {
        window = true;
        for (const auto& subject : subjects)
            chosen.push_back (&subject);
    }

    std::vector<vexo_ui::ThemeDescriptor> themes;
    // "all" keeps every built-in theme in its listed order. Any other id must match one exactly;
    // with no match, the known ids are listed in a usage error.
    for (const auto& theme : vexo_ui::builtInThemes())
        if (themeId == "all" || themeId == theme.id)
            themes.push_back (theme);
    if (themes.empty())
    {
        juce::StringArray ids;
        for (const auto& theme : vexo_ui::builtInThemes())
            ids.add (theme.id);
        return usageError ("no theme \"" + themeId + "\"; the themes are " + ids.joinIntoString (", "));
    }

    // Counts the files that could not be written. Drawing carries on past a failure, so every
    // other file still gets written.
    int failures = 0;
    // Every chosen subject is drawn in every chosen theme, one SUBJECT-THEME.png each.
    for (const auto* subject : chosen)
        for (const auto& theme : themes)
        {
            // Routed before anything is built: a font measured while building keeps what it found.
            vexo_ui::VexoLookAndFeel fonts (theme);
            vexo_ui::ScopedFontRouting routing (fonts);
            quelvane::QuelvaneProcessor processor; // fresh, so one picture does not leak into the next
            auto component = subject->make (theme, processor);
            component->setSize (subject->width, subject->height);
            const auto file = out.getChildFile (juce::String (subject->name) + "-" + theme.id + ".png");
            // The gallery pages have fixed sizes, so the zoom is applied only while drawing them.
            if (quelvane::tools::writePng (quelvane::tools::snapshotOf (*component, zoom), file))
                std::printf ("Wrote %s\n", file.getFullPathName().toRawUTF8());
            else
            {
                std::fprintf (stderr, "quelvane-snapshot: cannot write %s\n", file.getFullPathName().toRawUTF8());
                ++failures;
            }
        }
    if (window)
    {
        const quelvane::tools::PrivateHome home;
        for (const auto& theme : themes)
        {
            vexo_ui::VexoLookAndFeel fonts (theme);
            vexo_ui::ScopedFontRouting routing (fonts);
            quelvane::QuelvaneProcessor processor;
            // A default juce::File means no --state was typed.
            if (stateFile != juce::File())
            {
                juce::MemoryBlock block;
                stateFile.loadFileAsData (block);
                // A file whose first byte is '<' is taken as the XML text. It is parsed and
                // wrapped by copyXmlToBinary into the binary form setStateInformation reads. If it
                // does not parse, the wrapped block stays empty and an empty state is passed on.
                if (block.getSize() > 0 && static_cast<const char*> (block.getData())[0] == '<')
                {
                    juce::MemoryBlock wrapped;
                    if (auto xml = juce::parseXML (block.toString()))
                        juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
                    block = wrapped;
                }
                processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            }
            // Applied after any state has been loaded, so the typed program goes on top of it.
            if (program >= 0)
                processor.setCurrentProgram (program);
            // Stored on the processor before the editor is constructed from it.
            processor.storeWindowSetting ("theme", theme.id);
            quelvane::PlateEditor editor (processor);
            // The editor itself is sized for the zoom, so it is drawn below at scale 1 rather than
            // scaled a second time.
            const auto size = quelvane::layout::sizeForZoom (zoom);
            editor.setSize (size.w, size.h);
            editor.focusBand (focus - 1); // the editor counts from 0
            editor.runTimerOnce();
            if (about)
                editor.showAboutBox();
            const auto file = out.getChildFile ("window-" + theme.id + ".png");
            if (quelvane::tools::writePng (quelvane::tools::snapshotOf (editor, 1.0f), file))
                std::printf ("Wrote %s\n", file.getFullPathName().toRawUTF8());
            else
            {
                std::fprintf (stderr, "quelvane-snapshot: cannot write %s\n", file.getFullPathName().toRawUTF8());
                ++failures;
            }
        }
    }
    // Status 1 when any file failed and 0 otherwise; usage errors have already returned 2 before
    // any file was written.
    return failures == 0 ? 0 : 1;
}
