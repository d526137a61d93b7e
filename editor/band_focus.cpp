// The focused band, the link switch and the plate count: how one plate of four is edited.
#include "plate_editor.h"

#include "crossover_limits.h"
#include "frequency_text.h"
#include "parameter_catalogue.h"

#include <functional>

namespace quelvane
{

namespace
{
    // Grid order; the first three follow the link switch.
    const BandField focusKnobFields[] { BandField::size, BandField::stiffness, BandField::shape, BandField::decay, BandField::level,
                                        BandField::water, BandField::orbit, BandField::whoop, BandField::drift };
    // Only positions 0 to 2 (size, stiffness, shape) get the link callback in rebuildFocusedKnobs.
    constexpr int linkedKnobs = 3;

    // One complete gesture per parameter, so a host records each copy as its own move.
    void setAsOneGesture (juce::RangedAudioParameter& parameter, float normalised)
    {
        // Begin and end wrap a single set, so each copied value is a closed gesture of its own.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }
} // namespace

void PlateEditor::focusBand (int band)
{
    // The unsigned cast turns a negative band into a huge value, so one test rejects both
    // negatives and bands at or above activePlateCount.
    if (static_cast<unsigned> (band) >= static_cast<unsigned> (activePlateCount))
        return;
    // The focus flags are set before the early return, so clicking the band already in focus still
    // reasserts them; only thumbnails whose flag changed are repainted.
    for (int i = 0; i < 4; ++i)
    {
        auto& thumb = *thumbnails[static_cast<size_t> (i)];
        if (thumb.focused != (i == band))
        {
            thumb.focused = (i == band);
            thumb.repaint();
        }
    }
    if (band == focusedBand)
        return;

    // On a real change, the title, the plate view and the nine knobs move to the new band. resized
    // then places the new knobs, and the second card is repainted.
    focusedBand = band;
    plateTitleLabel.setText ("PLATE - " + juce::String (bandNames[band]).toUpperCase(), juce::dontSendNotification);
    plateView.setBand (band);
    rebuildFocusedKnobs();
    resized();
    repaintLayoutArea (layout::sections[1]);
}

void PlateEditor::rebuildFocusedKnobs()
{
    // The previous band's knobs are destroyed before knobs for the focused band are created in the
    // same slots.
    for (auto& knob : focusKnobs)
        knob.reset();
    for (int k = 0; k < 9; ++k)
    {
        const auto& row = bandParameter (focusedBand, focusKnobFields[k]).row();
        auto knob = std::make_unique<Knob> (processor.parameters, row.id, row.caption, true);
        knob->slider.setTooltip (row.help);
        // The captured k is the grid position that propagateLinked uses to find both the knob and
        // the field to copy.
        if (k < linkedKnobs)
            knob->slider.onValueChange = [this, k] { propagateLinked (k); };
        knob->setMouseClickGrabsKeyboardFocus (false);
        knob->slider.setMouseClickGrabsKeyboardFocus (false);
        content.addAndMakeVisible (*knob);
        // The caption colour is set here because the knob is created after the look was applied.
        knob->caption.setColour (juce::Label::textColourId, lookAndFeel.theme().textStrong);
        focusKnobs[static_cast<size_t> (k)] = std::move (knob);
    }
}

void PlateEditor::propagateLinked (int position)
{
    // Returns when the link is off, or while a copy is already running, so value changes caused by
    // this loop cannot start another.
    if (! linkToggle.getToggleState() || linkPropagating)
        return;
    const auto& knob = focusKnobs[static_cast<size_t> (position)];
    if (knob == nullptr)
        return;
    // The slider holds the value in real units. convertTo0to1 maps it into each target parameter's
    // own range before sending it.
    const float value = static_cast<float> (knob->slider.getValue());
    // The previous flag is restored rather than cleared, so a nested call leaves the outer state
    // as it was.
    const bool wasPropagating = linkPropagating;
    linkPropagating = true;
    for (int band = 0; band < 4; ++band)
    {
        if (band == focusedBand)
            continue;
        if (auto* parameter = processor.parameters.getParameter (bandParameterId (band, focusKnobFields[position])))
            setAsOneGesture (*parameter, parameter->convertTo0to1 (value));
    }
    linkPropagating = wasPropagating;
}

void PlateEditor::linkToggled()
{
    const bool on = linkToggle.getToggleState();
    // When a drag is under way as the link changes, linked gestures are opened or closed so the
    // other plates join or leave that drag.
    if (on != plateView.linkPlates)
    {
        plateView.linkPlates = on;
        if (plateView.isDragging())
        {
            if (on)
                plateView.openLinkedGestures();
            else
                plateView.closeLinkedGestures();
        }
    }
    for (auto& thumb : thumbnails)
    {
        if (thumb->linked != on)
        {
            thumb->linked = on;
            thumb->repaint();
        }
    }
    // The link bar lives in the first card, so that card is repainted.
    repaintLayoutArea (layout::sections[0]);
}

void PlateEditor::applyMetalToAll()
{
    // Keeps the band index valid before any parameter ID is built from it.
    if (focusedBand < 0 || focusedBand > 3)
        return;
    auto* source = processor.parameters.getParameter (bandParameterId (focusedBand, BandField::material));
    if (source == nullptr)
        return;
    // getValue is already normalised, so it is copied to the other bands without conversion.
    const float value = source->getValue();
    for (int band = 0; band < 4; ++band)
        if (band != focusedBand)
            if (auto* parameter = processor.parameters.getParameter (bandParameterId (band, BandField::material)))
                setAsOneGesture (*parameter, value);
}

void PlateEditor::plateCountChanged (int count)
{
    // The count is clamped to 1..4: 0 becomes 1 and 7 becomes 4. A count equal to the current one
    // does nothing.
    const int n = std::clamp (count, 1, 4);
    if (n == activePlateCount)
        return;
    activePlateCount = n;
    // Thumbnail 0 is always active; with n = 2, thumbnails 0 and 1 are active and 2 and 3 are not.
    for (int b = 0; b < 4; ++b)
        thumbnails[static_cast<size_t> (b)]->setActive (b == 0 || b < n);
    // Divider k sits between bands k and k + 1, so it shows only when n > k + 1; with n = 2, only
    // divider 0 shows.
    for (int k = 0; k < 3; ++k)
        dividers[static_cast<size_t> (k)]->setVisible (n > k + 1);
    // activePlateCount is already updated, so focusBand accepts n - 1 when the focused band has
    // just been removed.
    if (focusedBand >= n)
        focusBand (n - 1);
    updateCrossovers();
    repaintLayoutArea (layout::sections[0]);
}

void PlateEditor::updateCrossovers()
{
    // Reads the three crossover values, passes them through orderedCrossovers, and x indexes the
    // result.
    const auto read = [this] (int k) { return processor.parameters.getRawParameterValue (param::xover[k].id())->load(); };
    const auto ordered = orderedCrossovers (read (0), read (1), read (2));
    const float* x = ordered.data();

    for (int k = 0; k < 3; ++k)
    {
        auto& d = *dividers[static_cast<size_t> (k)];
        // Polled ten times a second: only a moved crossover is drawn again.
        if (std::equal_to<float>() (d.shownFrequency, x[k]))
            continue;
        d.shownFrequency = x[k];
        // A label the user is typing into keeps its text.
        if (! d.valueLabel.isBeingEdited())
            d.valueLabel.setText (formatFrequency (x[k]), juce::dontSendNotification);
        d.repaint();
    }

    const int plates = activePlateCount;
    for (int b = 0; b < 4; ++b)
    {
        juce::String text;
        if (b < plates)
        {
            // The first band starts at 20 Hz and the last active band ends at 20 kHz; the edges in
            // between are crossovers. With two plates, band 0 reads 20 Hz up to x[0], band 1 reads
            // x[0] up to 20 kHz, and bands 2 and 3 get empty text.
            const juce::String low = b == 0 ? juce::String ("20 Hz") : juce::String (formatFrequency (x[b - 1]));
            const juce::String high = b == plates - 1 ? juce::String ("20 kHz") : juce::String (formatFrequency (x[b]));
            text = low + "-" + high;
        }
        thumbnails[static_cast<size_t> (b)]->setRangeText (text);
    }
}

} // namespace quelvane
