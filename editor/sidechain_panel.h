#pragma once

#include "knob.h"
#include "sidechain_feedback.h"
#include "spectrum_analyzer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace quelvane
{

class EditorLink;

// The card across the bottom of the window: the sidechain and MIDI switches, the four sidechain
// knobs, the activity strip and the output spectrum. The window's clock drives it.
class SidechainPanel : public juce::Component
{
public:
    using Feedback = SidechainFeedback;

    explicit SidechainPanel (EditorLink&);
    ~SidechainPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    // Every tick of the window's display clock: the analyzer.
    void tick() { analyzer.tick(); }
    // Ten times a second: follows the sidechain bus and its switch with the knobs, and the published
    // drive with the strip.
    void refresh();

    juce::ToggleButton sidechainSwitch, midiSwitch;
    // Says why the knobs stay grey while the sidechain is switched on.
    juce::Label missingInput;
    std::array<std::unique_ptr<Knob>, 4> knobs; // Whoop, Slosh, Follow, Bloom
    Feedback feedback;
    SpectrumAnalyzer analyzer;

private:
    bool sidechainAvailable() const;

    EditorLink& processor;
    std::unique_ptr<juce::ButtonParameterAttachment> sidechainAttachment, midiAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidechainPanel)
};

} // namespace quelvane
