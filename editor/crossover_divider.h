#pragma once

#include "fine_adjust.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace quelvane
{

// The handle between two plate thumbnails that sets one crossover: drag (72 units an octave),
// arrow keys (a semitone, a tenth with shift) or typed text ("2k", "2 kHz", "2000 Hz").
class CrossoverDivider : public juce::Component, public juce::SettableTooltipClient
{
public:
    using Limit = std::function<float (float)>;

    CrossoverDivider (juce::AudioProcessorValueTreeState& parameters, const char* parameterId,
                      const juce::String& accessibleTitle, Limit limit);
    ~CrossoverDivider() override;

    // Called after every change the divider makes and whenever the parameter changes.
    std::function<void()> onChange;

private:
    Limit limit;

public:
    // Shows the frequency and is the text-entry field; the editor writes its text and colours.
    juce::Label valueLabel;

private:
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;

public:
    float shownFrequency = 250.0f;

    // Limits, shows and sets the frequency as one complete gesture.
    void setFrequency (float wanted);
    void refreshColours();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void focusOfChildComponentChanged (FocusChangeType) override { repaint(); }
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void commitTypedText();
    void showFrequency (float hz);

    fine::DragTracker drag;
    float dragStartFrequency = 250.0f;
    bool hover = false;
    bool dragging = false;
};

// The editor's limit for divider `index` (0-2): within the band and clear of its neighbours as the
// parameters hold them now.
CrossoverDivider::Limit crossoverLimitFor (juce::AudioProcessorValueTreeState& parameters, int index);

} // namespace quelvane
