#pragma once

#include "crossover_divider.h"
#include "knob.h"
#include "plate_count_selector.h"
#include "quelvane_processor.h"
#include "vexo_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace quelvane::tools
{

// The editor's parameter controls in one theme, on a real processor: knobs at the bottom, middle
// and top of their range, regular and compact, a crossover divider idle, hovered and dragged,
// and the plate-count selector.
class ControlsGallery : public juce::Component
{
public:
    ControlsGallery (const vexo_ui::ThemeDescriptor& theme, QuelvaneProcessor& processor);
    ~ControlsGallery() override;

    static constexpr int width = 760;
    static constexpr int height = 260;

    void paint (juce::Graphics&) override;

private:
    vexo_ui::VexoLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<CrossoverDivider>> dividers;
    std::unique_ptr<PlateCountSelector> selector;
    juce::Label captions[3];
};

} // namespace quelvane::tools
