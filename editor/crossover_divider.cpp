/*
 * A draggable, focusable handle that edits one crossover frequency parameter through a
 * ParameterAttachment. Drags, arrow keys, text typed into the double-click label and assistive
 * input all pass the requested frequency through the optional Limit before it is shown and
 * written. A drag is one host gesture from mouseDown to mouseUp, while each key press or typed
 * entry sends a complete gesture. crossoverLimitFor builds that Limit from the live crossover
 * parameters.
 */
#include "crossover_divider.h"

#include "crossover_limits.h"
#include "font_options.h"
#include "frequency_text.h"
#include "parameter_binding.h"
#include "parameter_catalogue.h"
#include "readable_ink.h"
#include "vexo_look_and_feel.h"

#include <cmath>
#include <limits>

namespace quelvane
{

namespace
{
    // Counts two floats as equal when they differ by at most the smallest normal float, or by one
    // epsilon scaled to the larger magnitude, so rounding-only differences match.
    bool nearlyEqual (float a, float b) noexcept
    {
        const float difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
               || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

    // Pointer units per doubling of frequency: 72 units make an octave, 6 a semitone.
    constexpr float unitsPerOctave = 72.0f;
} // namespace

CrossoverDivider::CrossoverDivider (juce::AudioProcessorValueTreeState& parameters, const char* parameterId,
                                    const juce::String& accessibleTitle, Limit limitToUse)
    : limit (std::move (limitToUse))
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false); // the host keeps its keys; focus comes by traversal
    setTitle (accessibleTitle);
    setDescription ("Drag horizontally or press Return to type the crossover frequency");
    setTooltip ("Drag left/right, or double-click to enter Hz");

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (vexo_ui::makeFont (9.0f, juce::Font::bold));
    valueLabel.setBorderSize ({});
    valueLabel.setEditable (false, true, false); // double-click only; losing focus commits
    valueLabel.setInterceptsMouseClicks (false, true); // drags reach the divider, the open editor its clicks
    valueLabel.onEditorShow = [this] {
        if (auto* editor = valueLabel.getCurrentTextEditor())
            editor->selectAll();
    };
    valueLabel.onTextChange = [this] { commitTypedText(); };
    showFrequency (shownFrequency);
    addAndMakeVisible (valueLabel);
    refreshColours();

    parameter = &bindControl (parameters, parameterId, *this);
    // The callback ignores the new value and leaves shownFrequency alone; it only forwards the
    // change to onChange.
    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) {
        if (onChange)
            onChange();
    });
    attachment->sendInitialUpdate();
}

CrossoverDivider::~CrossoverDivider() = default;

void CrossoverDivider::refreshColours()
{
    const auto& theme = vexo_ui::themeFor (*this);
    valueLabel.setColour (juce::Label::textColourId, dimmedInk (theme.textStrong, 0xc7, theme.surface));
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, theme.surface);
    valueLabel.setColour (juce::Label::textWhenEditingColourId, theme.textStrong);
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, theme.accent);
}

void CrossoverDivider::showFrequency (float hz)
{
    shownFrequency = hz;
    valueLabel.setText (formatFrequency (hz), juce::dontSendNotification);
}

void CrossoverDivider::setFrequency (float wanted)
{
    // With no Limit the request passes unchanged; the label and the parameter both get the limited
    // value.
    const float f = limit != nullptr ? limit (wanted) : wanted;
    showFrequency (f);
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (f);
    if (onChange)
        onChange();
    repaint();
}

void CrossoverDivider::commitTypedText()
{
    if (const auto hz = parseFrequencyText (valueLabel.getText().toStdString()))
    {
        setFrequency (static_cast<float> (*hz));
        return;
    }
    // Unparseable text puts back the last shown frequency, so the label drops the rejected entry
    // and the parameter is not touched.
    showFrequency (shownFrequency);
}

void CrossoverDivider::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void CrossoverDivider::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void CrossoverDivider::mouseDown (const juce::MouseEvent& e)
{
    // The second click of a double-click, or a click while editing, starts no drag or gesture, so
    // mouseUp sees dragging false and ends none.
    if (e.getNumberOfClicks() > 1 || valueLabel.isBeingEdited())
        return;
    dragging = true;
    // Each drag step is recomputed from the value at press, not stepped from the last position, so
    // rounding does not build up over a long drag.
    dragStartFrequency = shownFrequency;
    drag.start (std::round (e.position.x), std::round (e.position.y));
    if (attachment != nullptr)
        attachment->beginGesture();
    repaint();
}

void CrossoverDivider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // In the divider's own units, so a drag means the same at every zoom; Shift moves a tenth as far.
    // Whole units of the pointer count, so a hand's tremble writes nothing.
    drag.move (std::round (e.position.x), std::round (e.position.y), e.mods.isShiftDown());
    // Only horizontal travel counts. From a 250 Hz start, 36 units right gives 250 × 2^(36/72) ≈
    // 354 Hz and 72 units left gives 125 Hz, before the limit.
    const float dx = drag.seenX - std::round (e.mouseDownPosition.x);
    const float wanted = dragStartFrequency * std::pow (2.0f, dx / unitsPerOctave);
    const float f = limit != nullptr ? limit (wanted) : wanted;
    showFrequency (f);
    // Compared in the normalised range, so a move that leaves the value in place, such as a
    // vertical move or a pinned limit, sends nothing.
    if (attachment != nullptr && parameter != nullptr
        && ! nearlyEqual (parameter->convertTo0to1 (f), parameter->getValue()))
        attachment->setValueAsPartOfGesture (f);
    if (onChange)
        onChange();
    repaint();
}

void CrossoverDivider::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    if (attachment != nullptr)
        attachment->endGesture();
    if (onChange)
        onChange();
    repaint();
}

void CrossoverDivider::mouseDoubleClick (const juce::MouseEvent&)
{
    valueLabel.showEditor();
}

bool CrossoverDivider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool anyModifier = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
    // Return or Space without modifiers open the text field; with any modifier they fall through
    // and are left unhandled.
    if ((key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::spaceKey) && ! anyModifier)
    {
        valueLabel.showEditor();
        return true;
    }
    const bool left = key.getKeyCode() == juce::KeyPress::leftKey;
    if (left || key.getKeyCode() == juce::KeyPress::rightKey)
    {
        // A semitone is a factor of 2^(1/12): 1000 Hz goes to about 1059.5 Hz right and 943.9 Hz
        // left; with Shift, 0.1 semitone, to about 1005.8 Hz.
        const float semitones = mods.isShiftDown() ? 0.1f : 1.0f;
        setFrequency (shownFrequency * std::pow (2.0f, (left ? -semitones : semitones) / 12.0f));
        return true;
    }
    return false;
}

void CrossoverDivider::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const bool highlighted = hover || dragging || hasKeyboardFocus (true);

    g.setColour (theme.outline.brighter (highlighted ? 0.45f : 0.22f));
    const int tickX = juce::roundToInt (w / 2.0f);
    g.fillRect (tickX, 0, 1, 4);
    g.fillRect (tickX, getHeight() - 4, 1, 4);

    // The body runs from 3 px below the top to 3 px above the bottom, so the 4 px ticks overlap it
    // by one pixel; max keeps sizes from going negative.
    const juce::Rectangle<float> body (0.5f, 3.0f, std::max (w - 1.0f, 0.0f), std::max (h - 6.0f, 0.0f));
    g.setColour (highlighted ? theme.surface.brighter (0.08f) : theme.surface);
    g.fillRoundedRectangle (body, 4.0f);
    const auto outline = highlighted ? theme.accent.withAlpha (static_cast<juce::uint8> (0xf2)) : theme.outline.brighter (0.28f);
    g.setColour (outline);
    g.drawRoundedRectangle (body, 4.0f, highlighted ? 1.2f : 0.8f);

    const float cy = (h - 6.0f) / 2.0f + 3.0f;
    g.fillRect (6.0f, cy - 3.0f, 1.0f, 6.0f);
    g.fillRect (static_cast<float> (juce::roundToInt (w - 5.5f)), cy - 3.0f, 1.0f, 6.0f);
}

void CrossoverDivider::resized()
{
    valueLabel.setBounds (9, 2, std::max (getWidth() - 18, 0), std::max (getHeight() - 4, 0));
}

std::unique_ptr<juce::AccessibilityHandler> CrossoverDivider::createAccessibilityHandler()
{
    // The value is the frequency text; assistive technology may type a new one.
    struct Value : juce::AccessibilityTextValueInterface
    {
        explicit Value (CrossoverDivider& d) : divider (d) {}
        bool isReadOnly() const override { return false; }
        juce::String getCurrentValueAsString() const override { return formatFrequency (divider.shownFrequency); }
        void setValueAsString (const juce::String& text) override
        {
            if (const auto hz = parseFrequencyText (text.toStdString()))
                divider.setFrequency (static_cast<float> (*hz));
        }
        CrossoverDivider& divider;
    };
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { valueLabel.showEditor(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });
}

// The parameters are read at each call, not when the Limit is made. For index 1 with 100, 1000 and
// 4000 Hz held, the range is 158.7 to 2519.8 Hz, so 3000 Hz gives 2519.8.
CrossoverDivider::Limit crossoverLimitFor (juce::AudioProcessorValueTreeState& parameters, int index)
{
    auto* x1 = parameters.getRawParameterValue (param::xover[0].id());
    auto* x2 = parameters.getRawParameterValue (param::xover[1].id());
    auto* x3 = parameters.getRawParameterValue (param::xover[2].id());
    return [x1, x2, x3, index] (float wanted) { return limitCrossover (index, wanted, x1->load(), x2->load(), x3->load()); };
}

} // namespace quelvane
