/*
 * Implements the band card area: four plate thumbnails with three crossover dividers, a
 * plate-count selector, a link switch, the plate placement view and nine knobs bound to the
 * focused band. The constructor creates every child and wires its callback, then calls
 * focusBand(0) last to build the first knobs. focusedBand, activePlateCount and linkPropagating
 * are shared across the methods: focusBand and plateCountChanged keep the first two consistent,
 * and propagateLinked uses the third. Children are placed from window-layout rectangles through
 * boundsIn against layout::bandSection, and paint translates into the same units, so drawing and
 * children line up. refresh is the polling entry point and only updates the crossover texts.
 */
#include "band_section.h"

#include "crossover_limits.h"
#include "edit_recorder.h"
#include "editor_layout.h"
#include "layout_bounds.h"
#include "font_options.h"
#include "frequency_text.h"
#include "parameter_catalogue.h"
#include "readable_ink.h"
#include "section_label.h"
#include "vexo_look_and_feel.h"

namespace quelvane
{

namespace
{
    // Grid order; the first three follow the link switch.
    const BandField focusKnobFields[] { BandField::size, BandField::stiffness, BandField::shape, BandField::decay, BandField::level,
                                        BandField::water, BandField::orbit, BandField::whoop, BandField::drift };
    constexpr int linkedKnobs = 3;

    const char* const thumbnailHelp[] { "Low plate - click to focus and edit it.", "Low-mid plate - click to focus and edit it.",
                                        "Hi-mid plate - click to focus and edit it.", "High plate - click to focus and edit it." };

    // One complete gesture per parameter, so a host records each copy as its own move.
    void setAsOneGesture (juce::RangedAudioParameter& parameter, float normalised)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }
} // namespace

// plateView is built from the parameter tree in the initializer list; processor is the EditorLink
// used for parameters, the edit recorder and motion feedback.
BandSection::BandSection (EditorLink& p) : plateView (p.parameterTree()), processor (p)
{
    auto& parameters = processor.parameterTree();

    setUpSectionLabel (bandPlatesLabel, "BAND PLATES");
    setUpSectionLabel (plateTitle, "PLATE");
    setUpSectionLabel (focusedControlsLabel, "FOCUSED CONTROLS");
    for (auto* label : { &bandPlatesLabel, &plateTitle, &focusedControlsLabel })
        addAndMakeVisible (*label);

    // Set without notification, so linkToggled does not run here and plateView.linkPlates keeps
    // its own starting value.
    linkToggle.setToggleState (false, juce::dontSendNotification);
    linkToggle.setTitle ("Link plate edits");
    linkToggle.setDescription ("Apply geometry and placement changes to all four plates");
    linkToggle.setTooltip ("Link the four plates so size, shape, and placement move together. Water, Orbit, Whoop, Drift, "
                           "level, and decay trims stay independent.");
    linkToggle.onClick = [this] { linkToggled(); };
    addAndMakeVisible (linkToggle);

    // Each thumbnail is bound to band b; its click goes through focusBand, which ignores bands
    // beyond activePlateCount.
    for (int b = 0; b < 4; ++b)
    {
        auto& thumb = thumbnails[static_cast<size_t> (b)];
        thumb = std::make_unique<PlateThumbnail> (parameters, b);
        thumb->setTooltip (thumbnailHelp[b]);
        thumb->onClick = [this, b] { focusBand (b); };
        addAndMakeVisible (*thumb);
    }

    // Divider k is bound to the k-th crossover parameter, with its limit from crossoverLimitFor.
    // Any change redraws all ranges through updateCrossovers.
    for (int k = 0; k < 3; ++k)
    {
        auto& divider = dividers[static_cast<size_t> (k)];
        divider = std::make_unique<CrossoverDivider> (parameters, param::xover[k].id(), param::xover[k].row().caption,
                                                      crossoverLimitFor (parameters, k));
        divider->onChange = [this] { updateCrossovers(); };
        addAndMakeVisible (*divider);
    }
    // Fills the divider labels and range texts before the first poll arrives.
    updateCrossovers();

    // The selector reports a new plate count through this callback.
    plateCountSelector = std::make_unique<PlateCountSelector> (parameters, [this] (int n) { plateCountChanged (n); });
    addAndMakeVisible (*plateCountSelector);

    hintLabel.setText ("drag driver / pickups / water pool", juce::dontSendNotification);
    hintLabel.setFont (vexo_ui::makeFont (11.0f));
    hintLabel.setJustificationType (juce::Justification::centred);
    // The hint takes no clicks, so drags over it reach whatever lies underneath.
    hintLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (hintLabel);

    plateView.setTitle ("Plate placement");
    plateView.setDescription ("Drag the driver, stereo pickup, and water pool handles across the plate");
    plateView.setTooltip ("Place the water pool on the plate - modes that move a lot under the pool bend the most.");
    plateView.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    followPublishedMotion (plateView, processor.motionFeedback());
    addAndMakeVisible (plateView);

    applyMetalButton.setTitle ("Apply metal to all plates");
    applyMetalButton.setDescription ("Copy the focused plate's metal onto all four plates.");
    applyMetalButton.setTooltip ("Copy the focused plate's metal onto all four plates.");
    applyMetalButton.onClick = [this] { applyMetalToAll(); };
    addAndMakeVisible (applyMetalButton);

    // Runs after thumbnails, dividers and the plate view exist, because focusBand touches all of
    // them and creates the first set of knobs.
    focusBand (0);
}

BandSection::~BandSection()
{
    // The knobs are released in the destructor body, so they go before any member is destroyed.
    for (auto& knob : focusKnobs)
        knob.reset();
}

void BandSection::paint (juce::Graphics& g)
{
    const auto& t = vexo_ui::themeFor (*this);
    // Drawn in the window's layout units, which the section's children are placed from.
    g.addTransform (juce::AffineTransform::translation (static_cast<float> (-layout::bandSection.x),
                                                        static_cast<float> (-layout::bandSection.y)));
    // After the translation, boundsOf gives card rectangles in the same layout units the layout
    // constants use.
    for (size_t card = 0; card < 3; ++card)
    {
        const auto& r = layout::sections[card];
        vexo_ui::drawCard (g, t, boundsOf (r), layout::cardCorner);
    }

    // The focus marker takes the focused band's colour; the guard keeps the index within the four
    // band colours.
    if (focusedBand >= 0 && focusedBand < 4)
    {
        const auto& m = layout::focusMarker;
        g.setColour (t.bandColours[static_cast<size_t> (focusedBand)]);
        g.fillRoundedRectangle (static_cast<float> (m.x), static_cast<float> (m.y), static_cast<float> (m.w),
                                static_cast<float> (m.h), 1.0f);
    }

    // When linked, a bar runs from the centre of thumbnail 0 to the centre of the last active
    // thumbnail. With one plate, first equals end, so only the vertical stub is drawn.
    if (linkToggle.getToggleState())
    {
        g.setColour (t.accent.withAlpha (static_cast<juce::uint8> (0xa6)));
        const int last = std::clamp (activePlateCount, 1, 4) - 1;
        const int first = layout::thumbnailCentre (0);
        const int end = layout::thumbnailCentre (last);
        if (end > first)
            g.fillRect (first, layout::linkBar.y, end - first, layout::linkBar.h);
        for (int i = 0; i <= last; ++i)
        {
            const int top = layout::thumbnails[static_cast<size_t> (i)].y;
            // Each stub runs from the bar down to one pixel past a thumbnail's top, so it touches
            // the thumbnail; a thumbnail whose top is above the bar gets no stub.
            if (top + 1 > layout::linkBar.y)
                g.fillRect (layout::thumbnailCentre (i), layout::linkBar.y, layout::linkBar.h, top + 1 - layout::linkBar.y);
        }
    }

    // The rule always spans all four thumbnail slots, whatever the plate count.
    const int ruleLeft = layout::thumbnails[0].x;
    const int ruleWidth = layout::thumbnails[3].right() - ruleLeft;
    g.setColour (t.outline.brighter (0.12f));
    g.fillRect (ruleLeft, layout::thumbnailRuleY, ruleWidth, 1);
}

void BandSection::resized()
{
    bandPlatesLabel.setBounds (boundsIn (layout::bandSection, layout::bandPlatesLabel));
    linkToggle.setBounds (boundsIn (layout::bandSection, layout::linkToggle));
    plateCountSelector->setBounds (boundsIn (layout::bandSection, layout::plateCountSelector));
    for (size_t b = 0; b < 4; ++b)
        thumbnails[b]->setBounds (boundsIn (layout::bandSection, layout::thumbnails[b]));
    for (int k = 0; k < 3; ++k)
        dividers[static_cast<size_t> (k)]->setBounds (boundsIn (layout::bandSection, layout::divider (k)));

    plateTitle.setBounds (boundsIn (layout::bandSection, layout::plateTitle));
    applyMetalButton.setBounds (boundsIn (layout::bandSection, layout::applyMetalButton));
    plateView.setBounds (boundsIn (layout::bandSection, layout::plateView));
    hintLabel.setBounds (boundsIn (layout::bandSection, layout::hint));
    focusedControlsLabel.setBounds (boundsIn (layout::bandSection, layout::focusedControlsLabel));
    // Slots can be empty while knobs are rebuilt, so only existing knobs are placed.
    for (int k = 0; k < 9; ++k)
        if (auto& knob = focusKnobs[static_cast<size_t> (k)])
            knob->setBounds (boundsIn (layout::bandSection, layout::focusKnob (k)));
}

void BandSection::lookAndFeelChanged()
{
    const auto& t = vexo_ui::themeFor (*this);
    hintLabel.setColour (juce::Label::textColourId, dimmedInk (t.text, 0xc7, t.surface, 7.0));
    for (auto* label : { &bandPlatesLabel, &plateTitle, &focusedControlsLabel })
        label->setColour (juce::Label::textColourId, t.text);
    applyMetalButton.setColour (juce::TextButton::buttonColourId, t.surface);
    applyMetalButton.setColour (juce::TextButton::textColourOffId, t.text);
    // Thumbnails, the selector and the dividers recolour on an explicit call here.
    for (auto& thumb : thumbnails)
        thumb->refreshColours();
    plateCountSelector->refreshColours();
    for (auto& d : dividers)
        d->refreshColours();
    repaint();
}

void BandSection::refresh()
{
    // Called on each poll; updateCrossovers skips dividers that have not moved, so an idle poll
    // repaints nothing.
    updateCrossovers();
}

void BandSection::repaintCard (int card)
{
    // Converts a card's layout rectangle into local coordinates so only that card is repainted.
    const auto r = boundsIn (layout::bandSection, layout::sections[static_cast<size_t> (card)]);
    repaint (r);
}

void BandSection::focusBand (int band)
{
    // A negative band becomes a huge unsigned value, so this single test also rejects it.
    if (static_cast<unsigned> (band) >= static_cast<unsigned> (activePlateCount))
        return;
    for (int i = 0; i < 4; ++i)
    {
        auto& thumb = *thumbnails[static_cast<size_t> (i)];
        if (thumb.focused != (i == band))
        {
            thumb.focused = (i == band);
            thumb.repaint();
        }
    }
    // The rest runs only when the band actually changes.
    if (band == focusedBand)
        return;

    focusedBand = band;
    plateTitle.setText ("PLATE - " + juce::String (bandNames[band]).toUpperCase(), juce::dontSendNotification);
    plateView.setBand (band);
    rebuildFocusedKnobs();
    resized();
    repaintCard (1);
    // Tells the owner the nine knob components have just been replaced, so it can act on the new
    // set.
    if (onFocusedKnobsRebuilt != nullptr)
        onFocusedKnobsRebuilt();
}

void BandSection::rebuildFocusedKnobs()
{
    for (auto& knob : focusKnobs)
        knob.reset();
    for (int k = 0; k < 9; ++k)
    {
        const auto& row = bandParameter (focusedBand, focusKnobFields[k]).row();
        // Each knob is bound to the focused band's parameter for its field in grid order.
        auto knob = std::make_unique<Knob> (processor.parameterTree(), row.id, row.caption, true);
        knob->slider.setTooltip (row.help);
        // Only the first three positions can spread their values to the other bands.
        if (k < linkedKnobs)
            knob->slider.onValueChange = [this, k] { propagateLinked (k); };
        // Keys stay with the host: only text fields take focus from a click.
        knob->setMouseClickGrabsKeyboardFocus (false);
        knob->slider.setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*knob);
        knob->lookAndFeelChanged(); // built after the window's look reached this section
        focusKnobs[static_cast<size_t> (k)] = std::move (knob);
    }
}

void BandSection::propagateLinked (int position)
{
    // Also returns while recorded edits are being applied, so values set during that replay are
    // not copied to the other bands again.
    if (! linkToggle.getToggleState() || linkPropagating || processor.edits().isApplying())
        return;
    const auto& knob = focusKnobs[static_cast<size_t> (position)];
    if (knob == nullptr)
        return;
    const float value = static_cast<float> (knob->slider.getValue());
    // The previous flag is restored, so nested calls leave the outer state as it was.
    const bool wasPropagating = linkPropagating;
    linkPropagating = true;
    for (int band = 0; band < 4; ++band)
    {
        if (band == focusedBand)
            continue;
        // The real-unit value is mapped into each target's own range; IDs missing from the tree
        // are skipped.
        if (auto* parameter = processor.parameterTree().getParameter (bandParameterId (band, focusKnobFields[position])))
            setAsOneGesture (*parameter, parameter->convertTo0to1 (value));
    }
    linkPropagating = wasPropagating;
}

void BandSection::linkToggled()
{
    const bool on = linkToggle.getToggleState();
    // During a drag, linked gestures are opened or closed so the other plates join or leave the
    // drag in progress.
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
    // The link bar is drawn in card 0, so only that card is repainted.
    repaintCard (0);
}

void BandSection::applyMetalToAll()
{
    if (focusedBand < 0 || focusedBand > 3)
        return;
    auto& parameters = processor.parameterTree();
    auto* source = parameters.getParameter (bandParameterId (focusedBand, BandField::material));
    if (source == nullptr)
        return;
    // The normalised value is copied as is, with no conversion.
    const float value = source->getValue();
    // The three copies run inside one step labelled "Apply metal", which lasts until the function
    // returns.
    const ScopedEditStep step (processor.edits(), "Apply metal");
    for (int band = 0; band < 4; ++band)
        if (band != focusedBand)
            if (auto* parameter = parameters.getParameter (bandParameterId (band, BandField::material)))
                setAsOneGesture (*parameter, value);
}

void BandSection::plateCountChanged (int count)
{
    // Clamped to 1..4; an unchanged count returns before anything is touched.
    const int n = std::clamp (count, 1, 4);
    if (n == activePlateCount)
        return;
    activePlateCount = n;
    // With n = 3, thumbnails 0 to 2 are active and dividers 0 and 1 are visible.
    for (int b = 0; b < 4; ++b)
        thumbnails[static_cast<size_t> (b)]->setActive (b == 0 || b < n);
    for (int k = 0; k < 3; ++k)
        dividers[static_cast<size_t> (k)]->setVisible (n > k + 1);
    // activePlateCount is already n, so focusBand accepts n - 1 when the focus was on a removed
    // band.
    if (focusedBand >= n)
        focusBand (n - 1);
    updateCrossovers();
    repaintCard (0);
}

void BandSection::updateCrossovers()
{
    // The three values go through orderedCrossovers, and x indexes its result.
    const auto read = [this] (int k) { return processor.parameterTree().getRawParameterValue (param::xover[k].id())->load(); };
    const auto ordered = orderedCrossovers (read (0), read (1), read (2));
    const float* x = ordered.data();

    for (int k = 0; k < 3; ++k)
    {
        auto& d = *dividers[static_cast<size_t> (k)];
        // Polled ten times a second: only a moved crossover is drawn again.
        if (std::equal_to<float>() (d.shownFrequency, x[k]))
            continue;
        d.shownFrequency = x[k];
        // A label the user is editing keeps its text.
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
            // With three plates, band 0 runs from 20 Hz to x[0], band 1 from x[0] to x[1], band 2
            // from x[1] to 20 kHz, and band 3 gets empty text.
            const juce::String low = b == 0 ? juce::String ("20 Hz") : juce::String (formatFrequency (x[b - 1]));
            const juce::String high = b == plates - 1 ? juce::String ("20 kHz") : juce::String (formatFrequency (x[b]));
            text = low + "-" + high;
        }
        thumbnails[static_cast<size_t> (b)]->setRangeText (text);
    }
}

} // namespace quelvane
