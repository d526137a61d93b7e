#pragma once

#include "vexo_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace quelvane::tools
{

// One theme's UI kit on one page: every knob style at a few values, toggles on and off, a combo
// box, a pop-up menu and a label in each embedded family. The snapshot and contrast tools draw it.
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
    std::vector<std::unique_ptr<juce::Label>> fontLabels;
};

} // namespace quelvane::tools
