// The plug-in state as the real editor leaves it, and what the real editor makes of a state: the host
// tests' stand-in for a window that a headless host cannot open.
//   quelvane-editor-state edit IN OUT ZOOM SKIN  an instance given the state in IN opens its editor,
//                                                which picks the zoom and skin from its menu and closes;
//                                                the instance's state goes to OUT
//   quelvane-editor-state open IN                an editor on the state in IN; prints "WIDTH x HEIGHT SKIN"
#include "editor_layout.h"
#include "plate_editor.h"
#include "private_home.h"
#include "quelvane_processor.h"
#include "theme_descriptor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

namespace
{
// The ids of the editor's zoom and skin menu items.
constexpr int zoomItemBase = 0x5A00;
constexpr int skinItemBase = 0x5400;

int fail (const juce::String& message)
{
    std::fprintf (stderr, "quelvane-editor-state: %s\n", message.toRawUTF8());
    return 1;
}

bool load (quelvane::QuelvaneProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    if (! file.loadFileAsData (state) || state.isEmpty())
        return false;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return true;
}

int edit (const juce::File& in, const juce::File& out, double zoom, const juce::String& skin)
{
    int zoomItem = -1, skinItem = -1;
    for (size_t i = 0; i < quelvane::layout::menuZooms.size(); ++i)
        if (std::abs (quelvane::layout::menuZooms[i] - zoom) < 1e-9)
            zoomItem = zoomItemBase + static_cast<int> (i);
    const auto& themes = vexo_ui::builtInThemes();
    for (size_t i = 0; i < themes.size(); ++i)
        if (themes[i].id == skin)
            skinItem = skinItemBase + static_cast<int> (i);
    if (zoomItem < 0 || skinItem < 0)
        return fail ("the menu offers no zoom " + juce::String (zoom) + " or no skin \"" + skin + "\"");

    quelvane::QuelvaneProcessor processor;
    if (! load (processor, in))
        return fail ("cannot read " + in.getFullPathName());
    {
        quelvane::PlateEditor editor (processor);
        editor.menuItemChosen (zoomItem);
        editor.menuItemChosen (skinItem);
    }
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    if (! out.replaceWithData (state.getData(), state.getSize()))
        return fail ("cannot write " + out.getFullPathName());
    return 0;
}

int open (const juce::File& in)
{
    quelvane::QuelvaneProcessor processor;
    if (! load (processor, in))
        return fail ("cannot read " + in.getFullPathName());
    const quelvane::PlateEditor editor (processor);
    std::printf ("%d x %d %s\n", editor.getWidth(), editor.getHeight(), editor.theme().id.toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // The editor also keeps the user's last zoom and skin; a home of its own keeps them out of the next run.
    const quelvane::tools::PrivateHome home;

    const juce::StringArray args (argv + 1, argc - 1);
    const auto file = [] (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };
    if (args.size() == 5 && args[0] == "edit")
        return edit (file (args[1]), file (args[2]), args[3].getDoubleValue(), args[4]);
    if (args.size() == 2 && args[0] == "open")
        return open (file (args[1]));
    std::fputs ("Usage: quelvane-editor-state edit IN OUT ZOOM SKIN | open IN\n", stderr);
    return 2;
}
