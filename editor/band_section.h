#pragma once

#include "crossover_divider.h"
#include "editor_link.h"
#include "knob.h"
#include "plate_count_selector.h"
#include "plate_thumbnail.h"
#include "plate_view.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace quelvane
{

// How the plates are edited: the band cards with their crossovers, the link switch and the plate
// count (card A); the focused plate's view and "Apply metal to all plates" (card B); the focused
// plate's knobs (card C).
class BandSection : public juce::Component
{
public:
    explicit BandSection (EditorLink&);
    ~BandSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    // Every tick of the window's display clock: the plate view's motion.
    void tick() { plateView.tick(); }
    // Ten times a second: follows the crossovers, which the host or another window may move.
    void refresh();

    void focusBand (int band);
    int focusedBandIndex() const noexcept { return focusedBand; }
    int activePlates() const noexcept { return activePlateCount; }

    PlateView plateView;
    std::array<std::unique_ptr<PlateThumbnail>, 4> thumbnails;
    std::array<std::unique_ptr<CrossoverDivider>, 3> dividers;
    std::unique_ptr<PlateCountSelector> plateCountSelector;
    std::array<std::unique_ptr<Knob>, 9> focusKnobs;
    juce::ToggleButton linkToggle { "LINK PLATES" };
    juce::TextButton applyMetalButton { "Apply metal to all plates" };
    juce::Label plateTitle;

    // The focused knobs are rebuilt when the focus moves, so the owner is told to lay them out again.
    std::function<void()> onFocusedKnobsRebuilt;

private:
    void rebuildFocusedKnobs();
    void plateCountChanged (int count);
    void propagateLinked (int position);
    void linkToggled();
    void applyMetalToAll();
    void updateCrossovers();
    void repaintCard (int card);

    EditorLink& processor;
    juce::Label bandPlatesLabel, hintLabel, focusedControlsLabel;
    int focusedBand = -1;
    int activePlateCount = 4;
    bool linkPropagating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandSection)
};

} // namespace quelvane
