/*
 * Keeps a local copy of the focused band's parameters, which ParameterAttachments fill: each
 * attachment's callback stores one value and repaints, and setBand rebuilds the whole set for a
 * new band. A press on a handle opens a change gesture on that handle's x and y parameters, and on
 * the other three bands' as well while linkPlates is set. Each drag step writes the new position,
 * and a release, a band change or destruction ends the gestures. tick advances the animation and
 * the audio thread's published slosh and orbit, then compares the result with `shown` to repaint
 * the whole plate, a few small areas, or nothing.
 */
#include "plate_view.h"

#include "parameter_binding.h"
#include "parameter_catalogue.h"

#include <cmath>
#include <functional>

namespace quelvane
{

namespace
{
    constexpr float twoPi = 6.28318530717959f;

    // The handles' positions, PlateHandle 1-4: driver, left and right pickups, water pool.
    const BandField xField[] { BandField::driverX, BandField::pickLX, BandField::pickRX, BandField::waterX };
    // Entry h - 1 holds the field for PlateHandle h, so the order must follow the handles' values
    // 1-4; parametersOf reads both arrays at the same index.
    const BandField yField[] { BandField::driverY, BandField::pickLY, BandField::pickRY, BandField::waterY };

    // fmod keeps the dividend's sign, so a negative remainder is lifted by one turn: -1.0 becomes
    // about 5.28, and 6.5 becomes about 0.22.
    float wrapPhase (float phase) noexcept
    {
        phase = std::fmod (phase, twoPi);
        return phase < 0.0f ? phase + twoPi : phase;
    }
} // namespace

PlateView::PlateView (juce::AudioProcessorValueTreeState& parameters) : tree (parameters)
{
    setTitle ("Plate placement");
    setDescription ("Drag the driver, stereo pickup, and water pool handles across the plate");
    setTooltip ("Place the water pool on the plate - modes that move a lot under the pool bend the most.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setMouseClickGrabsKeyboardFocus (false);
    // It fills its whole box with the card it sits on, so its repaints draw no card behind it.
    setOpaque (true);

    // The global decay feeds values.decay whatever band is shown, so it is attached once here;
    // setBand rebuilds only the per-band attachments.
    decayAttachment = attach (param::decay.id(), [this] (float v) { values.decay = v; });
    decayAttachment->sendInitialUpdate();
    // focusedBand starts at -1 and the values hold band 0's defaults until this call sends the
    // real ones.
    setBand (0);
}

PlateView::~PlateView()
{
    // Gestures are closed first, while the dragged and linked parameter pointers are still in use.
    // The attachments are then dropped before the other members, so that no callback writing
    // values and calling repaint runs on a half-destroyed view.
    endDrag();
    bandAttachments.clear();
    decayAttachment.reset();
}

std::unique_ptr<juce::ParameterAttachment> PlateView::attach (const juce::String& id, std::function<void (float)> store)
{
    // The store function is moved into the callback. Each parameter change, including the initial
    // update, costs a full repaint.
    return std::make_unique<juce::ParameterAttachment> (parameterFor (tree, id), [this, store = std::move (store)] (float v) {
        store (v);
        repaint();
    });
}

void PlateView::setBand (int band)
{
    if (band < 0 || band > 3)
        return;
    // The dragged parameters belong to the old band, so their gestures must end before the band
    // changes.
    endDrag();
    focusedBand = band;
    // The old band's attachments go before the new ones are made, so that only the new band writes
    // into values.
    bandAttachments.clear();

    struct Field
    {
        BandField field;
        std::function<void (float)> store;
    };
    const Field fields[] {
        { BandField::size, [this] (float v) { values.size = v; } },
        { BandField::stiffness, [this] (float v) {
             // A new band's value is not a change of this plate's stiffness; any other value is.
             if (! std::equal_to<float>() (v, values.stiffness) && ! sendingInitialUpdates)
             {
                 // The flash starts at 1 and tick multiplies it by 0.88 each tick, so it fades to
                 // about 0.08 after 20 ticks.
                 animation.stiffnessFlash = 1.0f;
             }
             values.stiffness = v;
         } },
        { BandField::shape, [this] (float v) { values.shape = v; } },
        { BandField::driverX, [this] (float v) { values.driverX = v; } },
        { BandField::driverY, [this] (float v) { values.driverY = v; } },
        { BandField::pickLX, [this] (float v) { values.pickLX = v; } },
        { BandField::pickLY, [this] (float v) { values.pickLY = v; } },
        { BandField::pickRX, [this] (float v) { values.pickRX = v; } },
        { BandField::pickRY, [this] (float v) { values.pickRY = v; } },
        { BandField::waterX, [this] (float v) { values.waterX = v; } },
        { BandField::waterY, [this] (float v) { values.waterY = v; } },
        { BandField::water, [this] (float v) { values.water = v; } },
        { BandField::orbit, [this] (float v) { values.orbit = v; } },
        { BandField::decay, [this] (float v) { values.bandDecay = v; } },
        { BandField::material, [this] (float v) { values.material = plate::materialIndex (v); } },
    };
    for (const auto& field : fields)
        bandAttachments.push_back (attach (bandParameterId (band, field.field), field.store));

    // The flag marks the initial updates, so that the stiffness callback can tell a band switch
    // from a knob move and skip the flash.
    sendingInitialUpdates = true;
    for (auto& attachment : bandAttachments)
        attachment->sendInitialUpdate();
    sendingInitialUpdates = false;

    // Shown is set to the same phase, so the first tick after a switch sees no orbit change from
    // the old band's phase.
    if (orbitSource)
        animation.orbitPhase = orbitSource();
    shown.orbitPhase = animation.orbitPhase;
    repaint();
}

void PlateView::setSloshSource (SloshSource source)
{
    sloshSource = std::move (source);
}

void PlateView::setOrbitSource (OrbitSource source)
{
    orbitSource = std::move (source);
    // Reads the phase at once, so the dots start where the audio thread has them instead of at
    // zero.
    if (orbitSource)
        animation.orbitPhase = orbitSource();
}

plate::Rect PlateView::plateBounds() const noexcept
{
    return plate::viewPlate (static_cast<float> (getWidth()), static_cast<float> (getHeight()), values.size, values.shape);
}

plate::Point PlateView::handlePosition (PlateHandle handle) const noexcept
{
    switch (handle)
    {
        case PlateHandle::Driver:
            return { values.driverX, values.driverY };
        case PlateHandle::PickupLeft:
            return { values.pickLX, values.pickLY };
        case PlateHandle::PickupRight:
            return { values.pickRX, values.pickRY };
        case PlateHandle::Water:
            return { values.waterX, values.waterY };
        case PlateHandle::None:
            break;
    }
    return {};
}

// PlateHandle::None, or any value outside 1-4, gives a pair of null pointers, and every caller
// skips null parameters.
PlateView::HandleParameters PlateView::parametersOf (int band, PlateHandle handle) const
{
    const int h = static_cast<int> (handle);
    if (h < 1 || h > 4)
        return {};
    return { tree.getParameter (bandParameterId (band, xField[h - 1])), tree.getParameter (bandParameterId (band, yField[h - 1])) };
}

PlateHandle PlateView::handleAt (juce::Point<float> position) const noexcept
{
    const plate::Rect rect = plateBounds();
    if (rect.isEmpty())
        return PlateHandle::None;
    // The centres are passed in handle order 1-4, and hitTest picks among them. The water pool is
    // included, so it can be grabbed like the others.
    plate::Point centres[4];
    for (int h = 1; h <= 4; ++h)
    {
        const auto p = handlePosition (static_cast<PlateHandle> (h));
        centres[h - 1] = plate::handleCentre (rect, p.x, p.y);
    }
    return plate::hitTest ({ position.x, position.y }, centres);
}

void PlateView::setTooltip (const juce::String& newTooltip)
{
    // getTooltip is overridden to return tooltipAt, so this text is kept for places away from the
    // D, L and R handles.
    placementHelp = newTooltip;
    SettableTooltipClient::setTooltip (newTooltip);
}

juce::String PlateView::tooltipAt (juce::Point<float> position) const
{
    switch (handleAt (position))
    {
        case PlateHandle::Driver:
            return "Driver (D): where the sound enters the plate. Move it to change which modes ring.";
        case PlateHandle::PickupLeft:
            return "Left pickup (L): where the left channel listens to the plate.";
        case PlateHandle::PickupRight:
            return "Right pickup (R): where the right channel listens to the plate.";
        case PlateHandle::Water:
        case PlateHandle::None:
            break;
    }
    return placementHelp; // over the pool, or the plate itself
}

void PlateView::mouseDown (const juce::MouseEvent& e)
{
    // A second press during a drag is ignored, so a gesture is never opened twice on the same
    // parameters.
    if (isDragging())
        return;
    const PlateHandle hit = handleAt (e.position);
    if (hit == PlateHandle::None)
        return;

    dragged = hit;
    pointer.start (e.position.x, e.position.y);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    draggedParameters = parametersOf (focusedBand, hit);
    // Begins the host gesture before any write; endDrag ends it on the same pointers.
    for (auto* p : { draggedParameters.x, draggedParameters.y })
        if (p != nullptr)
            p->beginChangeGesture();
    if (linkPlates)
        openLinkedGestures();
    repaint();
}

void PlateView::openLinkedGestures()
{
    // The guard lets mouseDown and every mouseDrag call this without opening the linked gestures
    // again.
    if (! isDragging() || linkedOpen)
        return;
    linkedParameters.clear();
    for (int b = 0; b < 4; ++b)
    {
        if (b == focusedBand)
            continue;
        const auto other = parametersOf (b, dragged);
        for (auto* p : { other.x, other.y })
            if (p != nullptr)
                p->beginChangeGesture();
        // A band's pair is kept even when its pointers are null, so closeLinkedGestures ends
        // exactly those gestures that were begun.
        linkedParameters.push_back (other);
    }
    linkedOpen = true;
}

void PlateView::closeLinkedGestures()
{
    if (! linkedOpen)
        return;
    for (const auto& other : linkedParameters)
        for (auto* p : { other.x, other.y })
            if (p != nullptr)
                p->endChangeGesture();
    linkedParameters.clear();
    linkedOpen = false;
}

void PlateView::writePosition (const HandleParameters& target, plate::Point position)
{
    const auto write = [] (juce::RangedAudioParameter* p, float plain) {
        if (p == nullptr)
            return;
        // The position is in the parameter's plain units; it is converted to the 0-1 value the
        // host sees before the comparison.
        const float normalised = p->convertTo0to1 (plain);
        if (! std::equal_to<float>() (normalised, p->getValue())) // the host hears only a change
            p->setValueNotifyingHost (normalised);
    };
    write (target.x, position.x);
    write (target.y, position.y);
}

void PlateView::mouseDrag (const juce::MouseEvent& e)
{
    if (! isDragging())
        return;
    const plate::Rect rect = plateBounds();
    if (rect.isEmpty())
        return;

    // The link switch is re-read on every move, so flipping it mid-drag opens or closes the other
    // plates' gestures on the next step.
    if (linkPlates)
        openLinkedGestures();
    else
        closeLinkedGestures();

    // With Shift held the handle follows a tenth of the pointer's moves.
    pointer.move (e.position.x, e.position.y, e.mods.isShiftDown());
    // Converts the pointer, as the tracker reports it with any Shift slowing applied, into the
    // handle's plate position.
    const plate::Point position = plate::dragPosition (rect, { pointer.seenX, pointer.seenY });
    // The handle follows the pointer before the parameter's round trip.
    switch (dragged)
    {
        case PlateHandle::Driver:
            values.driverX = position.x;
            values.driverY = position.y;
            break;
        case PlateHandle::PickupLeft:
            values.pickLX = position.x;
            values.pickLY = position.y;
            break;
        case PlateHandle::PickupRight:
            values.pickRX = position.x;
            values.pickRY = position.y;
            break;
        case PlateHandle::Water:
            values.waterX = position.x;
            values.waterY = position.y;
            break;
        case PlateHandle::None:
            break;
    }
    writePosition (draggedParameters, position);
    // Every linked band gets the same position as the focused one.
    if (linkedOpen)
        for (const auto& other : linkedParameters)
            writePosition (other, position);
    repaint();
}

void PlateView::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void PlateView::endDrag()
{
    if (! isDragging())
        return;
    for (auto* p : { draggedParameters.x, draggedParameters.y })
        if (p != nullptr)
            p->endChangeGesture();
    // Dragged is cleared last, because closeLinkedGestures runs first and isDragging must stay
    // true until the gestures are closed.
    draggedParameters = {};
    closeLinkedGestures();
    dragged = PlateHandle::None;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

bool PlateView::onScreen()
{
    // Whether a window is minimised is a round trip to the display server: asked once a second, and
    // again whenever the view is shown, hidden or moved to another window.
    if (--ticksToShownCheck < 0)
    {
        // The counter runs from 30 down to -1, so isShowing is asked once every 31 ticks. The
        // visibility and hierarchy hooks set it to 0, so the next call counts down to -1 and asks
        // again.
        onScreenNow = isShowing();
        ticksToShownCheck = 30;
    }
    return onScreenNow;
}

void PlateView::tick()
{
    if (! onScreen())
        return;
    // The slow phase takes about 524 ticks per turn (2π / 0.012), roughly 17 seconds at 30 ticks a
    // second; the fast phase takes about 18 ticks.
    animation.slowPhase = wrapPhase (animation.slowPhase + 0.012f);
    animation.fastPhase = wrapPhase (animation.fastPhase + 0.35f);
    animation.stiffnessFlash *= 0.88f;

    if (values.water > 0.0f && sloshSource)
    {
        // The source starts from the current values, so a source that leaves them untouched leaves
        // the motion where it is.
        float position = animation.sloshPosition;
        float depth = animation.sloshDepth;
        sloshSource (position, depth);
        // Each tick closes 35% of the gap to the published value, which smooths jumps in the audio
        // thread's reports.
        animation.sloshPosition += 0.35f * (position - animation.sloshPosition);
        animation.sloshDepth += 0.35f * (depth - animation.sloshDepth);
    }
    if (values.orbit > 0.0f && orbitSource)
        animation.orbitPhase = orbitSource();

    const plate::Rect rect = plateBounds();
    // Without a cache or a plate there is nothing partial to compare, so the whole view repaints
    // each tick.
    if (! cache.valid || rect.isEmpty())
    {
        shown = animation;
        ++changes;
        repaint();
        return;
    }
    if (highlightMoved (rect))
    {
        // The highlight spans the plate: all of it again, with its shadow and glow.
        shown = animation;
        ++changes;
        // Shown keeps the old highlight phases until the drift reaches the step that would be
        // visible, so a slow highlight repaints the plate only now and then.
        repaint (plateArea (rect));
        return;
    }

    // The water and the pickups are drawn where these put them: any new value is a change, of the
    // few units around the blob and the dots, where they were and where they go.
    const std::equal_to<float> same;
    const bool water = values.water > 0.0f
                       && (! same (animation.sloshPosition, shown.sloshPosition) || ! same (animation.sloshDepth, shown.sloshDepth));
    const bool orbit = values.orbit > 0.0f && ! same (animation.orbitPhase, shown.orbitPhase);
    if (! water && ! orbit)
        return;
    ++changes;
    // Repaints the parts where they were drawn, then updates shown, then repaints where they will
    // be drawn, so no stale blob or dot is left behind.
    repaintMovingParts (rect, shown, water, orbit);
    shown.sloshPosition = animation.sloshPosition;
    shown.sloshDepth = animation.sloshDepth;
    shown.orbitPhase = animation.orbitPhase;
    repaintMovingParts (rect, shown, water, orbit);
}

bool PlateView::highlightMoved (plate::Rect rect) const noexcept
{
    // Uses the stiffness the cache was drawn with, which is clamped to 0-1, and not the raw
    // parameter value.
    const float stiffness = cache.stiffness;
    const auto metal = plate::metalLook (values.material);
    const float still = plate::highlightStill (highlightHalfWidth (rect, stiffness),
                                               plate::highlightStrength (metal.roughness, metal.shine, stiffness));
    return std::abs (highlightCentre (rect, animation) - highlightCentre (rect, shown)) >= still;
}

void followPublishedMotion (PlateView& view, const MotionFeedback& feedback)
{
    // The source lambdas keep only a pointer, so the feedback object must outlive the view's use
    // of them. The relaxed loads are separate, so a position and a depth may come from different
    // publications.
    const auto* source = &feedback;
    view.setSloshSource ([source] (float& position, float& depth) {
        position = source->sloshPosition.load (std::memory_order_relaxed);
        depth = source->sloshDepth.load (std::memory_order_relaxed);
    });
    view.setOrbitSource ([source] { return source->orbitPhase.load (std::memory_order_relaxed); });
}

} // namespace quelvane
