#pragma once

#include "meter_scale.h"
#include "themed_backdrop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quelvane
{

// An RMS bar and a held peak tick on a -60 to 0 dBFS track, polled from published levels.
class LevelMeter : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    // Fills (rms, peak) as linear amplitudes, 1.0 being full scale.
    using Source = std::function<void (float& rms, float& peak)>;

    LevelMeter (const juce::String& name, const juce::String& helpText, Source source);

    void paint (juce::Graphics&) override;
    // One tick of the window's display clock (about 30 a second): follows the published levels and
    // draws again only when what it shows moved.
    void tick();

    const meter::Ballistics& ballistics() const noexcept { return state; }
    // Ticks that changed what the meter shows, each one repaint; the others draw nothing.
    int changedTicks() const noexcept { return changes; }

private:
    // The name and the empty track: all that a new level leaves as it was.
    void paintBackdrop (juce::Graphics&) const;
    int labelWidth() const noexcept { return std::min (getWidth(), 23); }

    const juce::String name;
    const Source source;
    meter::Ballistics state;
    meter::Appearance shown;
    int changes = 0;
    vexo_ui::ThemedBackdrop backdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace quelvane
