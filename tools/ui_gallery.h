#pragma once

#include "preset_bar.h"
#include "preset_store.h"
#include "quelvane_processor.h"
#include "vexo_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace quelvane::tools
{

// One theme's UI kit on one page: every knob style at a few values, toggles on and off, a combo
// box, a pop-up menu, the preset bar and a label in each embedded family. The snapshot and contrast
// tools draw it.
class UiGallery : public juce::Component
{
public:
    explicit UiGallery (const vexo_ui::ThemeDescriptor& theme);
    ~UiGallery() override;

    static constexpr int width = 760;
    static constexpr int height = 620;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class MenuPreview;

    vexo_ui::VexoLookAndFeel lookAndFeel;
    // One look per knob style and one per font family, each the page's theme with that one change.
    std::vector<std::unique_ptr<vexo_ui::VexoLookAndFeel>> knobLooks, fontLooks;

    juce::Label title;
    std::vector<std::unique_ptr<juce::Label>> captions;
    std::vector<std::unique_ptr<juce::Slider>> knobs;
    juce::ToggleButton toggleOn { "SIDECHAIN" }, toggleOff { "MIDI" };
    juce::ComboBox combo;
    std::unique_ptr<MenuPreview> menu;

    // The preset bar on a store of its own in a temporary folder, never the user's presets.
    struct TemporaryFolder
    {
        TemporaryFolder();
        ~TemporaryFolder();
        const juce::File path;
    };
    TemporaryFolder presetFolder;
    std::unique_ptr<QuelvaneProcessor> processor; // large: off the stack of a tool that builds the page there
    std::unique_ptr<vexo_ui::PresetStore> presetStore;
    std::unique_ptr<vexo_ui::PresetBar> presetBar;

    std::vector<std::unique_ptr<juce::Label>> fontLabels;
};

} // namespace quelvane::tools
