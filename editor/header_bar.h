#pragma once

#include "editor_link.h"
#include "level_meter.h"
#include "limit_led.h"
#include "preset_bar.h"
#include "preset_bar_feed.h"
#include "preset_store.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelvane
{

// The bar along the window's top: the name, the update check, the level meters and the limiter's
// lamp, the preset bar and the about box.
class HeaderBar : public juce::Component
{
public:
    HeaderBar (EditorLink&, const juce::String& applicationName);
    ~HeaderBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    // Every tick of the window's display clock: the level meters.
    void tick();
    // Ten times a second: the lamp, the preset choice and the update check.
    void refresh();

    // Opens the about box in the given component (the window's scaled content), pointing at the button.
    void showAboutBox (juce::Component& within);
    juce::CallOutBox* aboutBox() noexcept { return openAboutBox.getComponent(); }
    void closeAboutBox();

    juce::TextButton helpButton { "?" };
    juce::TextButton updateButton { "Check for Updates" };
    juce::Label updateStatus;
    LevelMeter inputMeter, outputMeter;
    LimitLed limitLed;
    std::unique_ptr<vexo_ui::PresetBar> presetBar;

private:
    void startUpdateCheck();

    EditorLink& processor;
    juce::Label title;
    vexo_ui::PresetStore presetStore;
    PresetBarFeed presetFeed;
    juce::Component::SafePointer<juce::CallOutBox> openAboutBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

} // namespace quelvane
