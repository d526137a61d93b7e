#pragma once

#include "level_meter.h"
#include "limit_led.h"
#include "sidechain_panel.h"
#include "spectrum_analyzer.h"
#include "vexo_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace quelvane
{
class QuelvaneProcessor;
}

namespace quelvane::tools
{

// The window's displays in one theme, frozen in known states: both meters at -60, -12 and 0 dBFS,
// the limiter lamp dark and lit, the analyzer after a few frames of known sines, and the sidechain
// panel without and with its sidechain. Building it turns the processor's sidechain bus and
// sidechain switch on, so give it a processor of its own.
class DisplayGallery : public juce::Component
{
public:
    DisplayGallery (const vexo_ui::ThemeDescriptor& theme, QuelvaneProcessor& processor);
    ~DisplayGallery() override;

    static constexpr int width = 1000;
    static constexpr int height = 508;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    vexo_ui::VexoLookAndFeel lookAndFeel;
    std::array<float, 6> levels {}; // (RMS, peak) per row, read by the meters' sources
    std::vector<std::unique_ptr<LevelMeter>> meters;
    LimitLed lampDark, lampLit;
    std::unique_ptr<SpectrumAnalyzer> analyzer;
    std::unique_ptr<SidechainPanel> panelWithout, panelWith;
};

} // namespace quelvane::tools
