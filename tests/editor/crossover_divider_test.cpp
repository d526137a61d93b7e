/*
 * Checks the crossover editing controls: frequency text formatting and parsing, the limits that
 * keep each crossover apart from its neighbours and inside the band ends, and the
 * CrossoverDivider's drag, text entry, keys, accessibility and hover drawing, plus the plate-count
 * selector. DividerFixture sets the three crossovers to 250, 1000 and 4000 Hz and hosts one
 * divider per crossover, each given its own limit and shown frequency as the editor would.
 * HostRecorder counts gesture begins, ends and value changes per parameter, so the tests can check
 * that each interaction makes exactly one gesture.
 */
#include "crossover_divider.h"
#include "crossover_limits.h"
#include "editor_test_support.h"
#include "frequency_text.h"
#include "plate_count_selector.h"

#include <gtest/gtest.h>

using namespace quelvane;
using namespace quelvane::testing;

TEST (FrequencyText, Format)
{
    // The cases expect three significant digits with trailing zeros dropped, and kHz from 1000 Hz
    // up: 1059.46 becomes 1.06 kHz, and 99.96 rounds to 100 Hz but stays in Hz.
    const std::pair<float, const char*> cases[] {
        { 250.0f, "250 Hz" },
        { 1000.0f, "1 kHz" },
        { 1500.0f, "1.5 kHz" },
        { 25.198421f, "25.2 Hz" },
        { 15874.01f, "15.9 kHz" },
        { 99.96f, "100 Hz" },
        { 629.96f, "630 Hz" },
        { 396.85f, "397 Hz" },
        { 1200.0f, "1.2 kHz" },
        { 1059.46f, "1.06 kHz" },
        { 9.5f, "9.5 Hz" },
        { 12.0f, "12 Hz" },
        { 20000.0f, "20 kHz" },
        { 1005.79f, "1.01 kHz" },
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (formatFrequency (hz), text) << hz;
}

TEST (FrequencyText, Parse)
{
    // Accepted: an optional k and Hz in any case, whitespace even between the unit's letters, and
    // exponent notation.
    const std::pair<const char*, double> accepted[] {
        { "2k", 2000.0 },
        { "2 kHz", 2000.0 },
        { "2000", 2000.0 },
        { "2000Hz", 2000.0 },
        { " 2000 hz ", 2000.0 },
        { "1.2k", 1200.0 },
        { "50", 50.0 },
        { "2 K H Z", 2000.0 },
        { "\t440\t", 440.0 },
        { "1e3", 1000.0 },
    };
    for (const auto& [text, hz] : accepted)
    {
        const auto parsed = parseFrequencyText (text);
        ASSERT_TRUE (parsed.has_value()) << text;
        EXPECT_DOUBLE_EQ (*parsed, hz) << text;
    }
    // Rejected: zero and negatives, empty or blank text, a unit with no number, a doubled k, nan
    // and inf, 1e308k whose value in Hz overflows a double, a stray inner space before junk, and a
    // comma decimal.
    for (const char* text : { "abc", "-5", "0", "", "   ", "k", "hz", "2kk", "nan", "inf", "1e308k", "2 000x", "1,5k" })
        EXPECT_FALSE (parseFrequencyText (text).has_value()) << text;
}

// The expected values correspond to a neighbour spacing of two thirds of an octave, a factor of
// about 1.5874.
TEST (CrossoverLimits, NeighboursAndTheBandEnds)
{
    // Divider 1 between the band's bottom and xover2 at 1000 Hz.
    EXPECT_FLOAT_EQ (limitCrossover (0, 500.0f, 250.0f, 1000.0f, 4000.0f), 500.0f);
    // 1000 Hz would meet xover2, so the result stops at 1000 / 2^(2/3) ≈ 629.96 Hz.
    EXPECT_NEAR (limitCrossover (0, 1000.0f, 250.0f, 1000.0f, 4000.0f), 629.96f, 0.01f);
    EXPECT_FLOAT_EQ (limitCrossover (0, 1.0f, 250.0f, 1000.0f, 4000.0f), lowestCrossover);
    EXPECT_FLOAT_EQ (limitCrossover (2, 1e6f, 250.0f, 1000.0f, 4000.0f), highestCrossover);
    // Divider 1 cannot go below xover1 × 2^(2/3) = 250 × 1.5874 ≈ 396.85 Hz.
    EXPECT_NEAR (limitCrossover (1, 50.0f, 250.0f, 1000.0f, 4000.0f), 396.85f, 0.01f);
    // Parameters that break the spacing are put in order before the neighbours are read.
    EXPECT_NEAR (limitCrossover (2, 100.0f, 20000.0f, 20000.0f, 20000.0f), highestCrossover, 0.01f);
    // With all three at 20000 Hz, divider 2 takes the top end and divider 0 sits two spacings
    // below it.
    EXPECT_NEAR (limitCrossover (0, 1e6f, 20000.0f, 20000.0f, 20000.0f), highestCrossover / (crossoverSpacing * crossoverSpacing), 0.01f);
}

namespace
{
struct DividerFixture : ::testing::Test
{
    QuelvaneProcessor processor;
    ThemedHost host;
    std::unique_ptr<CrossoverDivider> dividers[3];

    void SetUp() override
    {
        setPlain (processor, "xover1", 250.0f);
        setPlain (processor, "xover2", 1000.0f);
        setPlain (processor, "xover3", 4000.0f);
        const char* ids[] { "xover1", "xover2", "xover3" };
        const char* titles[] { "Low to lo-mid boundary", "Lo-mid to hi-mid boundary", "Hi-mid to high boundary" };
        const float shown[] { 250.0f, 1000.0f, 4000.0f };
        for (int i = 0; i < 3; ++i)
        {
            // Each divider gets the limit for its own index, so its drags and typed values stop
            // short of its neighbours.
            dividers[i] = std::make_unique<CrossoverDivider> (processor.parameterTree(), ids[i], titles[i],
                                                              crossoverLimitFor (processor.parameterTree(), i));
            dividers[i]->shownFrequency = shown[i]; // as the editor's 100 ms update does
            dividers[i]->valueLabel.setText (formatFrequency (shown[i]), juce::dontSendNotification);
            host.hold (*dividers[i], { 222 + 242 * i, 0, 72, 22 });
        }
    }

    void drag (CrossoverDivider& d, float dx)
    {
        // Each divider is 72 by 22, and the drag starts at its centre, (36, 11).
        Mouse mouse { d };
        mouse.down ({ 36.0f, 11.0f });
        mouse.drag ({ 36.0f + dx, 11.0f });
        mouse.up ({ 36.0f + dx, 11.0f });
    }
};
} // namespace

TEST_F (DividerFixture, DragSeventyTwoUnitsAnOctaveWithinTheNeighbours)
{
    HostRecorder recorder (processor);
    // 72 units to the right doubles 250 Hz to 500 Hz, in one begin-and-end gesture.
    drag (*dividers[0], 72.0f);
    EXPECT_NEAR (plainValue (processor, "xover1"), 500.0f, 0.01f);
    EXPECT_EQ (dividers[0]->valueLabel.getText(), "500 Hz");
    EXPECT_EQ (recorder.of ("xover1").begins, 1);
    EXPECT_EQ (recorder.of ("xover1").ends, 1);

    dividers[0]->shownFrequency = 250.0f;
    setPlain (processor, "xover1", 250.0f);
    drag (*dividers[0], 144.0f); // asks for 1000 Hz, stops two thirds of an octave below xover2
    EXPECT_NEAR (plainValue (processor, "xover1"), 629.96f, 0.01f);
    EXPECT_EQ (dividers[0]->valueLabel.getText(), "630 Hz");

    // Far past either end, the drags land on 25.198421 Hz and 15874.01 Hz, the ends the limits
    // test calls lowestCrossover and highestCrossover.
    drag (*dividers[0], -2000.0f);
    EXPECT_NEAR (plainValue (processor, "xover1"), 25.198421f, 0.001f);
    EXPECT_EQ (dividers[0]->valueLabel.getText(), "25.2 Hz");
    drag (*dividers[2], 2000.0f);
    EXPECT_NEAR (plainValue (processor, "xover3"), 15874.01f, 0.1f);
    EXPECT_EQ (dividers[2]->valueLabel.getText(), "15.9 kHz");
}

// With Shift held the drag counts a tenth: 72 units move a tenth of an octave.
TEST_F (DividerFixture, ShiftDragsATenthAsFar)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    Mouse mouse { *dividers[0] };
    mouse.down ({ 36.0f, 11.0f });
    // 72 shifted units give 250 × 2^0.1 ≈ 267.9 Hz.
    mouse.drag ({ 108.0f, 11.0f }, shift);
    EXPECT_NEAR (plainValue (processor, "xover1"), 250.0f * std::pow (2.0f, 0.1f), 0.01f);
    // Each move counts from the pointer's last position with the modifiers held at that moment, so
    // the result is 500 × 2^0.1, not the 1000 Hz that 144 units from the start would give.
    mouse.drag ({ 180.0f, 11.0f }); // then a full octave more without it
    EXPECT_NEAR (plainValue (processor, "xover1"), 500.0f * std::pow (2.0f, 0.1f), 0.02f);
    mouse.up ({ 180.0f, 11.0f });
}

TEST_F (DividerFixture, DragWritesNothingUntilThePointerMovesAndOneGestureEach)
{
    HostRecorder recorder (processor);
    int changes = 0;
    dividers[1]->onChange = [&changes] { ++changes; };
    Mouse mouse { *dividers[1] };
    mouse.down ({ 36.0f, 11.0f });
    mouse.drag ({ 36.4f, 11.0f }); // rounds to no movement
    EXPECT_EQ (recorder.of ("xover2").changes, 0);
    mouse.drag ({ 48.0f, 11.0f });
    mouse.drag ({ 60.0f, 11.0f });
    mouse.up ({ 60.0f, 11.0f });
    // 24 units in all is a third of an octave, 1000 × 2^(1/3) ≈ 1259.9 Hz; the sub-unit first move
    // adds nothing.
    EXPECT_NEAR (plainValue (processor, "xover2"), 1000.0f * std::pow (2.0f, 24.0f / 72.0f), 0.05f);
    EXPECT_EQ (recorder.of ("xover2").begins, 1);
    EXPECT_EQ (recorder.of ("xover2").ends, 1);
    // onChange is called at least three times during the drag, while the host sees a single
    // gesture.
    EXPECT_GE (changes, 3);
}

TEST_F (DividerFixture, DoubleClickOpensTheFieldWithOneEmptyGesture)
{
    HostRecorder recorder (processor);
    auto& d = *dividers[1];
    const OnDesktop shown (host); // the text editor takes focus
    Mouse mouse { d };
    mouse.down ({ 36.0f, 11.0f }, 1);
    mouse.up ({ 36.0f, 11.0f }, false);
    mouse.down ({ 36.0f, 11.0f }, 2);
    // mouseDoubleClick is called by hand after the second press, which carries click count 2.
    d.mouseDoubleClick (mouse.event ({ 36.0f, 11.0f }, 2));
    mouse.up ({ 36.0f, 11.0f }, false);
    // Opening the field begins and ends a gesture with no value change in between.
    EXPECT_EQ (recorder.of ("xover2").begins, 1);
    EXPECT_EQ (recorder.of ("xover2").ends, 1);
    EXPECT_EQ (recorder.of ("xover2").changes, 0);
    ASSERT_TRUE (d.valueLabel.isBeingEdited());
    auto* editor = d.valueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getHighlightedText(), "1 kHz");

    // Typed text commits on return.
    editor->setText ("1.2k", false);
    // hideEditor (false) keeps the typed text and commits it: 1.2k parses to 1200 Hz, inside the
    // 396.85 to about 2519.8 Hz that the neighbours allow.
    d.valueLabel.hideEditor (false);
    EXPECT_NEAR (plainValue (processor, "xover2"), 1200.0f, 0.01f);
    EXPECT_EQ (d.valueLabel.getText(), "1.2 kHz");
}

TEST_F (DividerFixture, TypedTextAndKeys)
{
    auto& d = *dividers[1];
    // 50 Hz is clamped to 396.85 Hz, and the label shows the clamped value, reformatted.
    d.valueLabel.setText ("50", juce::sendNotificationSync); // below its neighbour's spacing
    EXPECT_NEAR (plainValue (processor, "xover2"), 396.85f, 0.01f);
    EXPECT_EQ (d.valueLabel.getText(), "397 Hz");

    // Text that does not parse is refused: the label returns to the last value and the parameter
    // stays where it was.
    for (const char* bad : { "abc", "-5", "0" })
    {
        d.valueLabel.setText (bad, juce::sendNotificationSync);
        EXPECT_EQ (d.valueLabel.getText(), "397 Hz") << bad;
        EXPECT_NEAR (plainValue (processor, "xover2"), 396.85f, 0.01f) << bad;
    }

    d.setFrequency (1000.0f);
    // Right moves up a semitone: 1000 × 2^(1/12) ≈ 1059.46 Hz.
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_NEAR (plainValue (processor, "xover2"), 1059.46f, 0.01f);
    d.setFrequency (1000.0f);
    // With Shift the step is a tenth of a semitone: 1000 × 2^(1/120) ≈ 1005.79 Hz.
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (plainValue (processor, "xover2"), 1005.79f, 0.01f);
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_NEAR (plainValue (processor, "xover2"), 949.34f, 0.01f); // a whole semitone down: ctrl does not matter
    // Keys the divider does not use return false, so they pass on to other handlers.
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));

    // Focus only through traversal, never from a click.
    EXPECT_TRUE (d.getWantsKeyboardFocus());
    EXPECT_FALSE (d.getMouseClickGrabsKeyboardFocus());
}

TEST_F (DividerFixture, AccessibilityAndHighlight)
{
    auto& d = *dividers[0];
    const OnDesktop shown (host);
    auto* handler = d.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getTitle(), "Low to lo-mid boundary");
    EXPECT_EQ (handler->getDescription(), "Drag horizontally or press Return to type the crossover frequency");
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "250 Hz");
    EXPECT_EQ (d.getTooltip(), "Drag left/right, or double-click to enter Hz");

    const auto& theme = vexo_ui::defaultTheme();
    // (36, 1) is the top tick at the divider's centre. Hovering brightens it from 0.22 to 0.45 and
    // lifts the fill at (3, 11) from surface by 0.08.
    const auto idle = renderComponent (d, theme.background);
    EXPECT_EQ (idle.getPixelAt (36, 1), theme.outline.brighter (0.22f)); // the top tick
    Mouse mouse { d };
    d.mouseEnter (mouse.event ({ 36.0f, 11.0f }));
    const auto hovered = renderComponent (d, theme.background);
    EXPECT_EQ (hovered.getPixelAt (36, 1), theme.outline.brighter (0.45f));
    EXPECT_EQ (hovered.getPixelAt (3, 11), theme.surface.brighter (0.08f));
    EXPECT_EQ (idle.getPixelAt (3, 11), theme.surface);
}

TEST (PlateCountSelector, FollowsThePlatesParameterAndSetsItInOneGesture)
{
    QuelvaneProcessor processor;
    ThemedHost host;
    std::vector<int> counts;
    PlateCountSelector selector (processor.parameterTree(), [&counts] (int n) { counts.push_back (n); });
    host.hold (selector, { 0, 0, 139, 20 });
    ASSERT_FALSE (counts.empty()); // the initial update
    // The selector reports counts from 1, while the plates parameter counts from 0.
    EXPECT_EQ (counts.back(), static_cast<int> (plainValue (processor, "plates")) + 1);

    HostRecorder recorder (processor);
    // Button 1 means two plates, so plates becomes 1. Messages are pumped for 50 ms before the
    // checks.
    selector.button (1).triggerClick();
    runMessagesFor (50);
    EXPECT_FLOAT_EQ (plainValue (processor, "plates"), 1.0f);
    EXPECT_EQ (recorder.of ("plates").begins, 1);
    EXPECT_EQ (recorder.of ("plates").ends, 1);
    EXPECT_EQ (counts.back(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (selector.button (i).getToggleState(), i == 1);

    // A value set from outside the selector also reaches the callback and the radio buttons.
    setPlain (processor, "plates", 3.0f); // from the host
    EXPECT_EQ (counts.back(), 4);
    EXPECT_TRUE (selector.button (3).getToggleState());

    // Layout: the caption's 43 units, then four segments, the last taking what is left.
    selector.setSize (139, 20);
    // 43 + 4 × 24 = 139, so the segments start at 43, 67, 91 and 115; at a width of 142 the last
    // one widens to 27.
    EXPECT_EQ (selector.button (0).getBounds(), juce::Rectangle<int> (43, 0, 24, 20));
    EXPECT_EQ (selector.button (3).getBounds(), juce::Rectangle<int> (115, 0, 24, 20));
    selector.setSize (142, 20);
    EXPECT_EQ (selector.button (3).getBounds(), juce::Rectangle<int> (115, 0, 27, 20));

    EXPECT_EQ (selector.button (0).getRadioGroupId(), 0x504C4154);
    EXPECT_EQ (selector.button (0).getTitle(), "Voice sound with 1 plate");
    EXPECT_EQ (selector.button (2).getTitle(), "Voice sound with 3 plates");
    EXPECT_EQ (selector.getTitle(), "Active plate count");
}
