#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace quelvane
{

// Four segmented buttons 1 to 4 bound to the plate count choice: how many plates voice the sound.
class PlateCountSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    // The callback hears the count (1-4) at construction and whenever the choice changes.
    PlateCountSelector (juce::AudioProcessorValueTreeState& parameters, std::function<void (int)> onCountChanged);
    ~PlateCountSelector() override;

    std::function<void (int)> onCountChanged;

    void refreshColours();
    int selectedIndex() const noexcept { return selected; }
    juce::TextButton& button (int index) { return buttons[static_cast<size_t> (index)]; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int radioGroup = 0x504C4154; // "PLAT"

private:
    void parameterChanged (float choiceIndex);

    std::array<juce::TextButton, 4> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int selected = 3;
};

} // namespace quelvane
