// quelvane-contrast: the contrast audit of what the window really draws, for every built-in theme.
#include "command_line.h"
#include "contrast_audit.h"
#include "editor_layout.h"
#include "font_routing.h"
#include "parameter_catalogue.h"
#include "plate_editor.h"
#include "quelvane_processor.h"
#include "private_home.h"
#include "theme_descriptor.h"
#include "ui_gallery.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
// Printed alone on --help, and after the error message on every usage error.
const char* const usage =
    "Usage: quelvane-contrast [window|gallery] [--theme ID|all] [--zoom F] [--failures-only]\n"
    "       quelvane-contrast --help | --version\n"
    "Measures the contrast of every text drawn against what is really behind it, one line per text:\n"
    "theme, text, ratio, threshold (4.5, or 3 for large text), PASS or FAIL, background and ink;\n"
    "then the failures per theme. Labels and buttons, and texts painted by components (\"text\").\n"
    "  window   the plug-in window of a fresh processor, its open preset list, and the window with\n"
    "           two plates, one muted and one soloed (default)\n"
    "  gallery  the UI kit's gallery\n"
    "Options (each also as --option=VALUE):\n"
    "  --theme ID|all   a theme id (default: all eight)\n"
    "  --zoom F         scale, 0.5 to 4 (default 1)\n"
    "  --failures-only  print only the texts that fail, and the totals\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "Exit status: 0 when the audit ran, 2 for a usage error.\n";

// The widgets and the texts painted under `part`, measured on the picture of `root`.
std::vector<vexo_ui::contrast::Finding> audit (juce::Component& root, juce::Component& part,
                                               const vexo_ui::contrast::Options& options)
{
    // Widget probes come first and painted-text probes are appended, then all are measured on the
    // picture of root. A popup audited on its own is still judged against what the whole editor
    // draws behind it.
    auto probes = vexo_ui::contrast::collectWidgetProbes (part, options);
    const auto painted = vexo_ui::contrast::collectPaintedTextProbes (part, options);
    probes.insert (probes.end(), painted.begin(), painted.end());
    return vexo_ui::contrast::measure (root, probes, options);
}

// Opens the preset list, a menu inside the window with its current entry highlighted, audits it alone
// and closes it. (The zoom menu is a window of its own, which a display without a window manager
// cannot hold; its header and items are drawn as this one's.)
std::vector<std::vector<vexo_ui::contrast::Finding>> auditMenus (quelvane::PlateEditor& editor,
                                                                 const vexo_ui::contrast::Options& options)
{
    std::vector<std::vector<vexo_ui::contrast::Finding>> out;
    // The children are recorded before the list opens, so the popup can be found afterwards as a
    // visible child that was not there before.
    juce::Array<juce::Component*> childrenBefore (editor.getChildren());
    std::function<void (juce::Component&)> openPresetList = [&openPresetList] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            // Only a ComboBox whose direct parent has the ID "presetBar" is opened. Every other
            // child, including any other ComboBox, is searched recursively.
            if (auto* list = dynamic_cast<juce::ComboBox*> (child); list != nullptr && c.getComponentID() == "presetBar")
                list->showPopup();
            else
                openPresetList (*child);
        }
    };
    openPresetList (editor);
    for (auto* child : editor.getChildren())
        if (! childrenBefore.contains (child) && child->isVisible())
            out.push_back (audit (editor, *child, options));
    // Closes the open menu so it does not stay over the editor for the state audit that follows.
    juce::PopupMenu::dismissAllActiveMenus();
    return out;
}

int usageError (const juce::String& message)
{
    std::fprintf (stderr, "quelvane-contrast: %s\n%s", message.toRawUTF8(), usage);
    // Matches usageStatus and the exit status that the usage text promises.
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up the GUI side of the framework for the whole run. The components, fonts and menus
    // built below need it.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::String themeId ("all");
    float zoom = 1.0f;
    bool onlyFailures = false, window = true;

    quelvane::tools::CommandLine line ("quelvane-contrast");
    std::string themeText, zoomText;
    std::vector<std::string> words;
    line.value ("--theme", themeText);
    line.value ("--zoom", zoomText);
    line.flag ("--failures-only", onlyFailures);
    line.words (words);
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    // Parsing happens before help and version are checked, so --help or --version still wins when
    // other arguments are wrong.
    const auto error = line.parse (args);
    if (line.wantsHelp())
    {
        std::fputs (usage, stdout);
        return 0;
    }
    if (line.wantsVersion())
    {
        std::printf ("%s\n", quelvane::tools::versionLine ("quelvane-contrast").toRawUTF8());
        return 0;
    }
    if (error.isNotEmpty())
        return usageError (error);

    if (! themeText.empty())
        themeId = juce::String::fromUTF8 (themeText.c_str());
    if (! zoomText.empty())
    {
        const auto value = juce::String::fromUTF8 (zoomText.c_str());
        zoom = value.getFloatValue();
        // The character check rejects signs, exponents and trailing text that getFloatValue would
        // otherwise read past. For example, "1.5" passes, "-1" fails the check, and "5" fails the
        // range.
        if (! value.containsOnly ("0123456789.") || zoom < 0.5f || zoom > 4.0f)
            return usageError ("zoom \"" + value + "\" is not a number from 0.5 to 4");
    }
    for (const auto& word : words)
    {
        const auto arg = juce::String::fromUTF8 (word.c_str());
        if (arg != "window" && arg != "gallery")
            return usageError ("unknown argument \"" + arg + "\"");
        // Each word replaces the earlier choice, so "gallery window" audits the window.
        window = arg == "window";
    }

    vexo_ui::contrast::Options options;
    options.scale = zoom;
    options.normalThreshold = 4.5;
    options.largeThreshold = 3.0;
    // Disabled controls are left out of the measurement.
    options.includeDisabled = false;
    // Tooltips are not part of the window's face.
    options.skip = [] (const juce::Component& c) { return dynamic_cast<const juce::TooltipWindow*> (&c) != nullptr; };

    // Lives across the whole theme loop, so every processor and editor built below sees the same
    // private settings.
    const quelvane::tools::PrivateHome home; // the window's zoom and skin stay out of the user's settings
    juce::StringArray summary;
    for (const auto& theme : vexo_ui::builtInThemes())
    {
        if (themeId != "all" && themeId != theme.id)
            continue;
        vexo_ui::VexoLookAndFeel fonts (theme);
        // Constructed before the editor or gallery exists, so any font measured while they are
        // built already goes through this theme's routing.
        vexo_ui::ScopedFontRouting routing (fonts); // before building: measured fonts keep what they found
        std::vector<vexo_ui::contrast::Finding> findings;
        if (window)
        {
            // A new processor for each theme, so the parameter changes made for one theme do not
            // carry into the next.
            quelvane::QuelvaneProcessor processor;
            // Stored before the editor is constructed, so the editor is built in this theme.
            processor.storeWindowSetting ("theme", theme.id);
            quelvane::PlateEditor editor (processor);
            editor.setSize (quelvane::layout::width, quelvane::layout::height);
            // One timer pass before the first picture, so whatever the editor updates on its timer
            // is drawn.
            editor.runTimerOnce();
            findings = audit (editor, editor, options);
            for (auto& menuFindings : auditMenus (editor, options))
                findings.insert (findings.end(), menuFindings.begin(), menuFindings.end());
            // What a fresh window does not show: plates switched off, a muted plate and a soloed one.
            for (const auto& [id, value] : { std::pair<const char*, float> { quelvane::param::plates.id(), 1.0f },
                                             { quelvane::bandParameterId (0, quelvane::BandField::mute), 1.0f },
                                             { quelvane::bandParameterId (1, quelvane::BandField::solo), 1.0f } })
                if (auto* p = processor.parameterTree().getParameter (id))
                    p->setValueNotifyingHost (p->convertTo0to1 (value));
            // A second timer pass lets the editor show the three parameter changes. The findings
            // of both audits are kept, so a text drawn in both states appears twice in the report.
            editor.runTimerOnce();
            const auto states = audit (editor, editor, options);
            findings.insert (findings.end(), states.begin(), states.end());
        }
        else
        {
            quelvane::tools::UiGallery gallery (theme);
            gallery.setSize (quelvane::tools::UiGallery::width, quelvane::tools::UiGallery::height);
            // The gallery is both the picture and the part audited, with no menu or state pass.
            findings = audit (gallery, gallery, options);
        }
        // Prints this theme's lines and returns how many of its findings fail.
        const int failures = vexo_ui::contrast::report (theme.id, findings, onlyFailures);
        summary.add (theme.id + ": " + juce::String (failures) + " of " + juce::String (findings.size()) + " fail");
    }
    // Empty only when no built-in theme matched the --theme value.
    if (summary.isEmpty())
        return usageError ("no theme \"" + themeId + "\"");
    // The per-theme totals come after every theme's detailed lines.
    std::printf ("%s\n", summary.joinIntoString ("\n").toRawUTF8());
    return 0;
}
