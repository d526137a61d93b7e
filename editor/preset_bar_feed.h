#pragma once

#include "editor_link.h"
#include "preset_bar.h"

#include <vector>

namespace quelvane
{

// Connects the preset bar to the processor: the factory programs listed by name, and what the
// processor holds shown in the bar, so the next window and a restored session show it too.
class PresetBarFeed
{
public:
    explicit PresetBarFeed (EditorLink&);

    // The bar's configuration: the programs in name order and what each choice does.
    vexo_ui::PresetBar::Config config();
    // Shows the processor's choice in the bar: a user preset by name, else the selected program,
    // and the mark of an edit since; the bar ignores a choice it was already shown.
    void showChoice (vexo_ui::PresetBar&);

private:
    EditorLink& processor;
    std::vector<int> factoryOrder; // bar position -> program
    std::vector<int> factoryPosition; // program -> bar position
};

// Names compared a code point at a time, each in upper case; a prefix sorts first.
bool presetNameBefore (const juce::String& a, const juce::String& b);

} // namespace quelvane
