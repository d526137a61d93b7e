// quelvane-contrast: the contrast audit of what the window really draws, for every built-in theme.
#include "contrast_audit.h"
#include "editor_layout.h"
#include "font_routing.h"
#include "plate_editor.h"
#include "private_home.h"
#include "theme_descriptor.h"
#include "ui_gallery.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
const char* const usage =
    "Usage: quelvane-contrast [window|gallery] [--theme ID|all] [--zoom F] [--failures-only]\n"
    "Measures the contrast of every text drawn against what is really behind it, one line per text:\n"
    "theme, text, ratio, threshold (4.5, or 3 for large text), PASS or FAIL, background and ink;\n"
    "then the failures per theme.\n"
    "  window   the plug-in window of a fresh processor (default)\n"
    "  gallery  the UI kit's gallery\n"
    "Exit status: 0 when the audit ran, 2 for a usage error.\n";

int usageError (const juce::String& message)
{
    std::fprintf (stderr, "quelvane-contrast: %s\n%s", message.toRawUTF8(), usage);
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::String themeId ("all");
    float zoom = 1.0f;
    bool onlyFailures = false, window = true;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8 (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            return 0;
        }
        if (arg == "--failures-only")
            onlyFailures = true;
        else if (arg == "window" || arg == "gallery")
            window = arg == "window";
        else if ((arg == "--theme" || arg == "--zoom") && i + 1 == argc)
            return usageError (arg + " needs a value");
        else if (arg == "--theme")
            themeId = juce::String::fromUTF8 (argv[++i]);
        else if (arg == "--zoom")
        {
            const juce::String value = juce::String::fromUTF8 (argv[++i]);
            zoom = value.getFloatValue();
            if (! value.containsOnly ("0123456789.") || zoom < 0.5f || zoom > 4.0f)
                return usageError ("zoom \"" + value + "\" is not a number from 0.5 to 4");
        }
        else
            return usageError ("unknown argument \"" + arg + "\"");
    }

    vexo_ui::contrast::Options options;
    options.scale = zoom;
    options.normalThreshold = 4.5;
    options.largeThreshold = 3.0;
    options.includeDisabled = false;
    // Tooltips are not part of the window's face.
    options.skip = [] (const juce::Component& c) { return dynamic_cast<const juce::TooltipWindow*> (&c) != nullptr; };

    const quelvane::tools::PrivateHome home; // the window's zoom and skin stay out of the user's settings
    juce::StringArray summary;
    for (const auto& theme : vexo_ui::builtInThemes())
    {
        if (themeId != "all" && themeId != theme.id)
            continue;
        vexo_ui::VexoLookAndFeel fonts (theme);
        vexo_ui::ScopedFontRouting routing (fonts); // before building: measured fonts keep what they found
        std::vector<vexo_ui::contrast::Finding> findings;
        if (window)
        {
            quelvane::QuelvaneProcessor processor;
            {
                const juce::ScopedLock lock (processor.stateLock);
                processor.parameters.state.setProperty ("theme", theme.id, nullptr);
            }
            quelvane::PlateEditor editor (processor);
            editor.setSize (quelvane::layout::width, quelvane::layout::height);
            editor.runTimerOnce();
            const auto probes = vexo_ui::contrast::collectWidgetProbes (editor, options);
            findings = vexo_ui::contrast::measure (editor, probes, options);
        }
        else
        {
            quelvane::tools::UiGallery gallery (theme);
            gallery.setSize (quelvane::tools::UiGallery::width, quelvane::tools::UiGallery::height);
            const auto probes = vexo_ui::contrast::collectWidgetProbes (gallery, options);
            findings = vexo_ui::contrast::measure (gallery, probes, options);
        }
        const int failures = vexo_ui::contrast::report (theme.id, findings, onlyFailures);
        summary.add (theme.id + ": " + juce::String (failures) + " of " + juce::String (findings.size()) + " fail");
    }
    if (summary.isEmpty())
        return usageError ("no theme \"" + themeId + "\"");
    std::printf ("%s\n", summary.joinIntoString ("\n").toRawUTF8());
    return 0;
}
