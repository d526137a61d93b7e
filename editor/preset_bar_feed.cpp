/*
 * Shows the processor's factory programs in the preset bar sorted by name, and translates between
 * bar rows and program indices both ways. The constructor builds factoryOrder and its inverse
 * factoryPosition once. config() uses the first to name the rows and to map a picked row to a
 * program. showChoice() uses the second to map the processor's current program back to a row.
 */
#include "preset_bar_feed.h"

#include "edit_recorder.h"

#include <algorithm>

namespace quelvane
{

bool presetNameBefore (const juce::String& a, const juce::String& b)
{
    auto pa = a.getCharPointer(), pb = b.getCharPointer();
    for (;;)
    {
        const auto ca = juce::CharacterFunctions::toUpperCase (pa.getAndAdvance());
        const auto cb = juce::CharacterFunctions::toUpperCase (pb.getAndAdvance());
        // Equal names, two empty ones included, reach the terminator together and return false, so
        // stable_sort keeps them in program order. "Pad" against "PAD2" stops at 0 against '2', so
        // "Pad" sorts first.
        if (ca != cb || ca == 0)
            return ca < cb;
    }
}

PresetBarFeed::PresetBarFeed (EditorLink& p) : processor (p)
{
    auto& programs = processor.audioProcessor();
    const int n = std::max (programs.getNumPrograms(), 0);
    factoryOrder.resize (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        factoryOrder[static_cast<size_t> (i)] = i;
    std::stable_sort (factoryOrder.begin(), factoryOrder.end(),
                      [&programs] (int a, int b) { return presetNameBefore (programs.getProgramName (a), programs.getProgramName (b)); });
    factoryPosition.assign (factoryOrder.size(), 0);
    for (size_t k = 0; k < factoryOrder.size(); ++k)
        factoryPosition[static_cast<size_t> (factoryOrder[k])] = static_cast<int> (k);
}

vexo_ui::PresetBar::Config PresetBarFeed::config()
{
    vexo_ui::PresetBar::Config config;
    for (const int index : factoryOrder)
        config.factoryNames.add (processor.audioProcessor().getProgramName (index));
    config.onFactorySelected = [this] (int k) {
        if (k >= 0 && k < static_cast<int> (factoryOrder.size()))
        {
            // The program change is recorded as one undoable step named Program; a row outside the
            // list does nothing.
            const ScopedEditStep step (processor.edits(), "Program");
            processor.chooseProgram (factoryOrder[static_cast<size_t> (k)]);
        }
    };
    // A preset loaded from the bar is one step, undone as one; a state the host restores is none.
    config.beforeUserPresetLoad = [this] { processor.edits().beginStep ("Preset"); };
    config.afterUserPresetLoad = [this] { processor.edits().endStep(); };
    config.onUserPresetChosen = [this] (const juce::String& name) { processor.chooseUserPreset (name); };
    config.onUserPresetRenamed = [this] (const juce::String& name) { processor.renameUserPreset (name); };
    return config;
}

void PresetBarFeed::showChoice (vexo_ui::PresetBar& bar)
{
    const auto choice = processor.programChoice();
    const bool listed = choice.programSelected && choice.program >= 0 && choice.program < static_cast<int> (factoryPosition.size());
    // The row is -1 when no program is selected or the program lies outside the list built at
    // construction.
    bar.follow ({ choice.userPreset, listed ? factoryPosition[static_cast<size_t> (choice.program)] : -1, choice.modified });
}

} // namespace quelvane
