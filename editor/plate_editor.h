#pragma once

#include "band_section.h"
#include "context_menu_catcher.h"
#include "edit_strip.h"
#include "editor_layout.h"
#include "editor_link.h"
#include "font_routing.h"
#include "global_panel.h"
#include "header_bar.h"
#include "hover_tooltips.h"
#include "sidechain_panel.h"
#include "ui_settings.h"
#include "vexo_look_and_feel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quelvane
{

// The plug-in window: a frame that scales a fixed 1000 x 782 layout (`content`) by the window's
// width and composes its sections, owns the skin and zoom, and polls what the processor publishes.
class PlateEditor : public juce::AudioProcessorEditor, private juce::Timer, private juce::KeyListener
{
public:
    explicit PlateEditor (EditorLink&);
    ~PlateEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    void showZoomMenu (juce::Point<int> screenPosition);
    // The zoom and skin menu; zooms whose window would not fit the screen are greyed.
    juce::PopupMenu zoomMenu();
    // The screen's area free of panels and docks where the window is, or will likely open.
    juce::Rectangle<int> usableScreenArea() const;
    // What a choice from that menu does (0 when it was dismissed).
    void menuItemChosen (int result);
    void showAboutBox() { header.showAboutBox (content); }
    void focusBand (int band) { bands.focusBand (band); }

    // Where tests and tools look in.
    int focusedBandIndex() const noexcept { return bands.focusedBandIndex(); }
    int activePlates() const noexcept { return bands.activePlates(); }
    double zoom() const noexcept { return getWidth() / static_cast<double> (layout::width); }
    const vexo_ui::ThemeDescriptor& theme() const noexcept { return lookAndFeel.theme(); }
    juce::Component& contentComponent() noexcept { return content; }
    HeaderBar& headerBar() noexcept { return header; }
    BandSection& bandSection() noexcept { return bands; }
    GlobalPanel& globalPanel() noexcept { return globals; }
    SidechainPanel& sidechainPanel() noexcept { return sidechain; }
    EditStrip& editStrip() noexcept { return strip; }
    PlateView& plateViewComponent() noexcept { return bands.plateView; }
    PlateThumbnail& thumbnail (int band) noexcept { return *bands.thumbnails[static_cast<size_t> (band)]; }
    CrossoverDivider& divider (int k) noexcept { return *bands.dividers[static_cast<size_t> (k)]; }
    PlateCountSelector& countSelector() noexcept { return *bands.plateCountSelector; }
    Knob& focusKnob (int index) noexcept { return *bands.focusKnobs[static_cast<size_t> (index)]; }
    Knob& globalKnob (int index) noexcept { return *globals.knobs[static_cast<size_t> (index)]; }
    juce::ToggleButton& linkSwitch() noexcept { return bands.linkToggle; }
    juce::TextButton& applyMetal() noexcept { return bands.applyMetalButton; }
    juce::TextButton& updateCheckButton() noexcept { return header.updateButton; }
    juce::Label& updateStatus() noexcept { return header.updateStatus; }
    juce::Label& plateTitle() noexcept { return bands.plateTitle; }
    vexo_ui::PresetBar& presets() noexcept { return *header.presetBar; }
    LimitLed& limiterLamp() noexcept { return header.limitLed; }
    juce::CallOutBox* aboutBox() noexcept { return header.aboutBox(); }
    bool showsTooltips() const noexcept { return tooltips.active(); }
    // One tick of the display clock with everything it polls.
    void runTimerOnce();

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Cmd on macOS), wherever in the window the keys
    // land; anything else, or nothing to undo, is left to the host.
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::Component::keyPressed;

private:
    void timerCallback() override;
    void poll();
    void applyTheme (const juce::String& id);
    void fitKnobValueTexts();

    EditorLink& processor;
    ThemeSettings themeSettings;
    vexo_ui::VexoLookAndFeel lookAndFeel;
    vexo_ui::ScopedFontRouting fontRouting;
    HoverTooltips tooltips;
    juce::Component content;
    ZoomSettings zoomSettings;
    HeaderBar header;
    BandSection bands;
    GlobalPanel globals;
    SidechainPanel sidechain;
    EditStrip strip;
    ContextMenuCatcher contextMenuCatcher;
    // The window's top-level component, which hears keys no component in the window took.
    juce::Component::SafePointer<juce::Component> keySource;
    int ticksSincePoll = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlateEditor)
};

} // namespace quelvane
