// quelvane-snapshot: draws the window's parts headless into PNG files, so anyone can look at what
// the code draws.
#include "component_snapshot.h"
#include "controls_gallery.h"
#include "display_gallery.h"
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
        "Draws parts of the window headless, one PNG per subject and theme: DIR/SUBJECT-THEME.png.\n"
        "Subjects (default: all of them):\n"
        "  gallery   the UI kit: every knob style, toggles, a combo box, a pop-up menu, the six fonts\n"
        "  controls  knobs at their ends and middle, crossover dividers idle, hovered and dragged,\n"
        "            the plate-count selector\n"
        "  displays  level meters at -60, -12 and 0 dBFS, the limiter lamp off and lit, the spectrum of a\n"
        "            known signal, the sidechain panel enabled and disabled\n"
        "  --theme ID|all  a theme id (default: all eight)\n"
        "  --zoom F        scale, 0.5 to 4 (default 1)\n"
        "  --out DIR       folder for the PNG files (default: the current folder)\n"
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
    };
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::String themeId ("all");
    float zoom = 1.0f;
    juce::File out = juce::File::getCurrentWorkingDirectory();
    std::vector<const Subject*> chosen;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8 (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            return 0;
        }
        if ((arg == "--theme" || arg == "--zoom" || arg == "--out") && i + 1 == argc)
            return usageError (arg + " needs a value");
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
    if (chosen.empty())
        for (const auto& subject : subjects)
            chosen.push_back (&subject);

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
    return failures == 0 ? 0 : 1;
}
