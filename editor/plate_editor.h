#pragma once

#include "about_panel.h"
#include "crossover_divider.h"
#include "editor_layout.h"
#include "font_routing.h"
#include "knob.h"
#include "level_meter.h"
#include "limit_led.h"
#include "plate_count_selector.h"
#include "plate_thumbnail.h"
#include "plate_view.h"
#include "preset_bar.h"
#include "preset_store.h"
#include "quelvane_processor.h"
#include "sidechain_panel.h"
#include "spectrum_analyzer.h"
#include "ui_settings.h"
#include "vexo_look_and_feel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace quelvane
{

// The plug-in window. Every control lives in a fixed 1000 x 782 space (`content`) scaled by the
// window's width; the editor edits parameters through attachments only and reads what the processor
// publishes for display.
class PlateEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    using Knob = quelvane::Knob;
    using CrossoverDivider = quelvane::CrossoverDivider;
    using PlateCountSelector = quelvane::PlateCountSelector;
    using LevelMeter = quelvane::LevelMeter;
    using LimitLed = quelvane::LimitLed;
    using SidechainPanel = quelvane::SidechainPanel;
    using SpectrumAnalyzer = quelvane::SpectrumAnalyzer;

    explicit PlateEditor (QuelvaneProcessor&);
    ~PlateEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    void showZoomMenu (juce::Point<int> screenPosition);
    // The zoom and skin menu; zooms whose window would not fit the screen are greyed.
    juce::PopupMenu zoomMenu();
    // The screen's area free of panels and docks where the window is, or will likely open.
    juce::Rectangle<int> usableScreenArea() const;
    // What a choice from that menu does (0 when it was dismissed).
    void menuItemChosen (int result);
    void showAboutBox();
    void focusBand (int band);
    void rebuildFocusedKnobs();
    void updateCrossovers();
    void refreshThemeColours();

    // Where tests and tools look in.
    int focusedBandIndex() const noexcept { return focusedBand; }
    int activePlates() const noexcept { return activePlateCount; }
    double zoom() const noexcept { return getWidth() / static_cast<double> (layout::width); }
    const vexo_ui::ThemeDescriptor& theme() const noexcept { return lookAndFeel.theme(); }
    juce::Component& contentComponent() noexcept { return content; }
    PlateView& plateViewComponent() noexcept { return plateView; }
    PlateThumbnail& thumbnail (int band) noexcept { return *thumbnails[static_cast<size_t> (band)]; }
    CrossoverDivider& divider (int k) noexcept { return *dividers[static_cast<size_t> (k)]; }
    PlateCountSelector& countSelector() noexcept { return *plateCountSelector; }
    Knob& focusKnob (int index) noexcept { return *focusKnobs[static_cast<size_t> (index)]; }
    Knob& globalKnob (int index) noexcept { return *globalKnobs[static_cast<size_t> (index)]; }
    juce::ToggleButton& linkSwitch() noexcept { return linkToggle; }
    juce::TextButton& applyMetal() noexcept { return applyMetalButton; }
    juce::TextButton& updateCheckButton() noexcept { return updateButton; }
    juce::Label& updateStatus() noexcept { return updateStatusLabel; }
    juce::Label& plateTitle() noexcept { return plateTitleLabel; }
    vexo_ui::PresetBar& presets() noexcept { return *presetBar; }
    LimitLed& limiterLamp() noexcept { return *limitLed; }
    juce::CallOutBox* aboutBox() noexcept { return openAboutBox.getComponent(); }
    void runTimerOnce() { timerCallback(); }

    // Lies over the whole window and takes right-clicks (outside text fields) for the zoom menu.
    class ContextMenuCatcher : public juce::Component
    {
    public:
        explicit ContextMenuCatcher (PlateEditor& owner) : editor (owner) {}
        bool hitTest (int x, int y) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        PlateEditor& editor;
        bool testing = false;
    };

private:
    void timerCallback() override;
    void plateCountChanged (int count);
    void propagateLinked (int position);
    void linkToggled();
    void applyMetalToAll();
    void startUpdateCheck();
    void applyTheme (const juce::String& id);
    void repaintLayoutArea (const layout::Box& box);
    void fitKnobValueTexts();
    void buildPresetBar();
    void followPresetChoice();

    QuelvaneProcessor& processor;
    ThemeSettings themeSettings;
    vexo_ui::VexoLookAndFeel lookAndFeel;
    vexo_ui::ScopedFontRouting fontRouting;
    juce::TooltipWindow tooltipWindow;
    juce::Component content;
    ZoomSettings zoomSettings;
    PlateView plateView;
    juce::Label titleLabel;
    juce::TextButton helpButton { "?" };
    vexo_ui::PresetStore presetStore;
    std::unique_ptr<vexo_ui::PresetBar> presetBar;
    std::vector<int> factoryOrder, factoryPosition;
    juce::Component::SafePointer<juce::CallOutBox> openAboutBox;
    juce::TextButton updateButton { "Check for Updates" };
    juce::Label updateStatusLabel;
    std::unique_ptr<LevelMeter> inputMeter, outputMeter;
    std::unique_ptr<LimitLed> limitLed;
    juce::TextButton applyMetalButton { "Apply metal to all plates" };
    std::unique_ptr<SidechainPanel> sidechainPanel;
    juce::Label bandPlatesLabel;
    juce::ToggleButton linkToggle { "LINK PLATES" };
    std::unique_ptr<PlateCountSelector> plateCountSelector;
    juce::Label plateTitleLabel, hintLabel, focusedControlsLabel, globalLabel;
    std::array<std::unique_ptr<PlateThumbnail>, 4> thumbnails;
    std::array<std::unique_ptr<CrossoverDivider>, 3> dividers;
    std::array<std::unique_ptr<Knob>, 9> focusKnobs;
    std::array<std::unique_ptr<Knob>, 9> globalKnobs;
    std::array<juce::Rectangle<int>, 4> sectionRects;
    std::array<juce::Rectangle<int>, 4> thumbnailRects;
    int focusedBand = -1;
    int activePlateCount = 4;
    bool linkPropagating = false;
    std::unique_ptr<ContextMenuCatcher> contextMenuCatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlateEditor)
};

} // namespace quelvane
