// quelvane-snapshot: draws the window's parts headless into PNG files, so anyone can look at what
// the code draws.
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
const char* const usage =
    "Usage: quelvane-snapshot [SUBJECT...] [--theme ID|all] [--zoom F] [--out DIR]\n"
    "                         [--program N] [--state FILE] [--focus BAND] [--about]\n"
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
    "  --theme ID|all  a theme id (default: all eight)\n"
    "  --zoom F        scale, 0.5 to 4 (default 1)\n"
    "  --out DIR       folder for the PNG files (default: the current folder)\n"
    "  --program N     the window shows factory program N (0-22) first\n"
    "  --state FILE    the window shows a state saved by a host (binary, or the XML inside it)\n"
    "  --focus BAND    the window focuses band 0-3 (Low to High)\n"
    "  --about         the window shows its about box\n"
    "Exit status: 0 when every file was written, 1 when one could not be, 2 for a usage error.\n";

int usageError (const juce::String& message)
{
    std::fprintf (stderr, "quelvane-snapshot: %s\n%s", message.toRawUTF8(), usage);
    return 2;
}

struct Subject
{
    const char* name;
    std::function<std::unique_ptr<juce::Component> (const vexo_ui::ThemeDescriptor&, quelvane::QuelvaneProcessor&)> make;
    int width, height;
};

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
    juce::ScopedJuceInitialiser_GUI juce;

    juce::String themeId ("all");
    float zoom = 1.0f;
    juce::File out = juce::File::getCurrentWorkingDirectory();
    std::vector<const Subject*> chosen;
    int program = -1, focus = 0;
    juce::File stateFile;
    bool window = false, about = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8 (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            return 0;
        }
        if ((arg == "--theme" || arg == "--zoom" || arg == "--out" || arg == "--program" || arg == "--state"
             || arg == "--focus")
            && i + 1 == argc)
            return usageError (arg + " needs a value");
        if (arg == "--about")
        {
            about = true;
            continue;
        }
        if (arg == "window")
        {
            window = true;
            continue;
        }
        if (arg == "--program" || arg == "--focus")
        {
            const juce::String value = juce::String::fromUTF8 (argv[++i]);
            const int n = value.getIntValue();
            const int limit = arg == "--program" ? quelvane::QuelvaneProcessor::programCount : 4;
            if (! value.containsOnly ("0123456789") || value.isEmpty() || n >= limit)
                return usageError (arg + " \"" + value + "\" is not a number from 0 to " + juce::String (limit - 1));
            (arg == "--program" ? program : focus) = n;
            continue;
        }
        if (arg == "--state")
        {
            stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
            if (! stateFile.existsAsFile())
                return usageError ("no state file " + stateFile.getFullPathName());
            continue;
        }
        if (arg == "--theme")
            themeId = juce::String::fromUTF8 (argv[++i]);
        else if (arg == "--zoom")
        {
            const juce::String value = juce::String::fromUTF8 (argv[++i]);
            zoom = value.getFloatValue();
            if (! value.containsOnly ("0123456789.") || zoom < 0.5f || zoom > 4.0f)
                return usageError ("zoom \"" + value + "\" is not a number from 0.5 to 4");
        }
        else if (arg == "--out")
            out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else
        {
            const Subject* found = nullptr;
            for (const auto& subject : subjects)
                if (arg == subject.name)
                    found = &subject;
            if (found == nullptr)
                return usageError ("unknown argument \"" + arg + "\"");
            chosen.push_back (found);
        }
    }
    if (chosen.empty() && ! window)
    {
        window = true;
        for (const auto& subject : subjects)
            chosen.push_back (&subject);
    }

    std::vector<vexo_ui::ThemeDescriptor> themes;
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

    int failures = 0;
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
            if (stateFile != juce::File())
            {
                juce::MemoryBlock block;
                stateFile.loadFileAsData (block);
                if (block.getSize() > 0 && static_cast<const char*> (block.getData())[0] == '<')
                {
                    juce::MemoryBlock wrapped;
                    if (auto xml = juce::parseXML (block.toString()))
                        juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
                    block = wrapped;
                }
                processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            }
            if (program >= 0)
                processor.setCurrentProgram (program);
            {
                const juce::ScopedLock lock (processor.stateLock);
                processor.parameters.state.setProperty ("theme", theme.id, nullptr);
            }
            quelvane::PlateEditor editor (processor);
            const auto size = quelvane::layout::sizeForZoom (zoom);
            editor.setSize (size.w, size.h);
            editor.focusBand (focus);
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
    return failures == 0 ? 0 : 1;
}
