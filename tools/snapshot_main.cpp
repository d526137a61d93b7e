// quelvane-snapshot: draws the window's parts headless into PNG files, so anyone can look at what
// the code draws.
#include "component_snapshot.h"
#include "font_routing.h"
#include "theme_descriptor.h"
#include "ui_gallery.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
    const char* const usage =
        "Usage: quelvane-snapshot [gallery] [--theme ID|all] [--zoom F] [--out DIR]\n"
        "Draws the UI kit's gallery (every knob style, toggles, a combo box, a pop-up menu and a label\n"
        "in each font) for a theme into DIR/gallery-ID.png, headless.\n"
        "  --theme ID|all  a theme id (default: all eight)\n"
        "  --zoom F        scale, 0.5 to 4 (default 1)\n"
        "  --out DIR       folder for the PNG files (default: the current folder)\n"
        "Exit status: 0 when every file was written, 1 when one could not be, 2 for a usage error.\n";

    struct Options
    {
        juce::String theme { "all" };
        float zoom = 1.0f;
        juce::File out = juce::File::getCurrentWorkingDirectory();
    };

    int usageError (const juce::String& message)
    {
        std::fprintf (stderr, "quelvane-snapshot: %s\n%s", message.toRawUTF8(), usage);
        return 2;
    }
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8 (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            return 0;
        }
        if (arg == "gallery")
            continue;
        if ((arg == "--theme" || arg == "--zoom" || arg == "--out") && ! hasValue)
            return usageError (arg + " needs a value");
        if (arg == "--theme")
            options.theme = juce::String::fromUTF8 (argv[++i]);
        else if (arg == "--zoom")
        {
            const juce::String value = juce::String::fromUTF8 (argv[++i]);
            options.zoom = value.getFloatValue();
            if (! value.containsOnly ("0123456789.") || options.zoom < 0.5f || options.zoom > 4.0f)
                return usageError ("zoom \"" + value + "\" is not a number from 0.5 to 4");
        }
        else if (arg == "--out")
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else
            return usageError ("unknown argument \"" + arg + "\"");
    }

    std::vector<vexo_ui::ThemeDescriptor> themes;
    for (const auto& theme : vexo_ui::builtInThemes())
        if (options.theme == "all" || options.theme == theme.id)
            themes.push_back (theme);
    if (themes.empty())
    {
        juce::StringArray ids;
        for (const auto& theme : vexo_ui::builtInThemes())
            ids.add (theme.id);
        return usageError ("no theme \"" + options.theme + "\"; the themes are " + ids.joinIntoString (", "));
    }

    int failures = 0;
    for (const auto& theme : themes)
    {
        quelvane::tools::UiGallery gallery (theme);
        vexo_ui::ScopedFontRouting routing (dynamic_cast<vexo_ui::VexoLookAndFeel&> (gallery.getLookAndFeel()));
        gallery.setSize (quelvane::tools::UiGallery::width, quelvane::tools::UiGallery::height);
        const auto file = options.out.getChildFile ("gallery-" + theme.id + ".png");
        if (quelvane::tools::writePng (quelvane::tools::snapshotOf (gallery, options.zoom), file))
            std::printf ("Wrote %s\n", file.getFullPathName().toRawUTF8());
        else
        {
            std::fprintf (stderr, "quelvane-snapshot: cannot write %s\n", file.getFullPathName().toRawUTF8());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
