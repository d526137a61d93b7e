/*
 * Checks the Knob control and the value-text sizing helpers against a real QuelvaneProcessor's
 * parameter tree. The checks cover unit suffixes and three-decimal text, caption and value-box
 * layout at compact and full size, accessibility and tooltip naming, drag and wheel sensitivity,
 * the default reset on double-click, and the exception on an unknown parameter ID. HostRecorder
 * counts gesture begins and ends, so one user action must give exactly one pair. ThemedHost
 * supplies the look, and OnDesktop supplies the window that accessibility handlers need.
 */
#include "crossover_divider.h"
#include "editor_test_support.h"
#include "knob.h"
#include "parameter_binding.h"
#include "value_text_fit.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace quelvane;
using namespace quelvane::testing;

TEST (Knob, ValueTextCarriesTimeAndFrequencyUnitsOnly)
{
    QuelvaneProcessor processor;
    struct Case
    {
        const char* id;
        const char* suffix;
    };
    // Only the global predelay, decay and wet low cut carry a unit; the per-band decay and level,
    // and mix, show a bare number.
    const Case cases[] { { "predelay", " ms" }, { "decay", " s" }, { "wetLoCut", " Hz" }, { "band2Level", "" }, { "band1Decay", "" }, { "mix", "" } };
    for (const auto& c : cases)
    {
        Knob knob (processor.parameterTree(), c.id, "Any", false);
        const auto text = knob.slider.getTextFromValue (knob.slider.getValue());
        EXPECT_EQ (knob.slider.getTextValueSuffix(), c.suffix) << c.id;
        EXPECT_TRUE (text.endsWith (c.suffix)) << c.id << ": " << text;
        // Three decimals, then the unit.
        const auto number = text.dropLastCharacters (static_cast<int> (strlen (c.suffix)));
        // The text after the last dot, with the suffix already dropped, must be exactly three
        // digits, e.g. "60.000".
        EXPECT_EQ (number.fromLastOccurrenceOf (".", false, false).length(), 3) << c.id << ": " << text;
        // Typed text may carry the unit.
        if (strlen (c.suffix) > 0)
        {
            // Parsing the displayed text, unit included, must give back the same value, so a typed
            // "60.000 ms" is accepted.
            EXPECT_DOUBLE_EQ (knob.slider.getValueFromText (text), knob.slider.getValue()) << c.id;
        }
    }
    Knob predelay (processor.parameterTree(), "predelay", "Pre-Delay", false);
    predelay.slider.setValue (60.0);
    EXPECT_EQ (predelay.slider.getTextFromValue (60.0), "60.000 ms");
}

TEST (Knob, CaptionAndValueBoxSizes)
{
    QuelvaneProcessor processor;
    struct Case
    {
        bool compact;
        int height;
        int caption;
        int boxW, boxH;
    };
    // The third case is shorter than the full caption height of 15, so the caption takes all 10 px
    // and the slider is left with 0 px; the box keeps its full-size 58 by 18.
    for (const auto& c : { Case { true, 72, 13, 50, 16 }, Case { false, 80, 15, 58, 18 }, Case { false, 10, 10, 58, 18 } })
    {
        Knob knob (processor.parameterTree(), "decay", "Decay x", c.compact);
        knob.setSize (104, c.height);
        EXPECT_EQ (knob.caption.getBounds(), juce::Rectangle<int> (0, 0, 104, c.caption));
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, c.caption, 104, c.height - c.caption));
        EXPECT_EQ (knob.slider.getTextBoxWidth(), c.boxW);
        EXPECT_EQ (knob.slider.getTextBoxHeight(), c.boxH);
        EXPECT_EQ (knob.caption.getText(), "DECAY X");
        EXPECT_TRUE (knob.caption.getFont().isBold());
        EXPECT_FLOAT_EQ (knob.caption.getFont().getHeight(), 10.0f);
        // Both start true, so reading false proves the call set them and the caption lets clicks
        // through to the slider.
        bool self = true, children = true;
        knob.caption.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
}

TEST (Knob, AccessibilityNamesTheParameter)
{
    QuelvaneProcessor processor;
    ThemedHost host;
    Knob knob (processor.parameterTree(), "mix", "Mix", false);
    host.hold (knob, { 0, 0, 104, 80 });
    const OnDesktop shown (host);
    auto* handler = knob.slider.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getTitle(), "Mix");
    EXPECT_EQ (handler->getDescription(), "Mix parameter");
    ASSERT_NE (handler->getValueInterface(), nullptr);
    // 0.35 is the mix default, as the double-click test shows, so a fresh knob reports its
    // default's text.
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), knob.slider.getTextFromValue (0.35));
    EXPECT_EQ (knob.slider.getTooltip(), "Mix");
    EXPECT_EQ (knob.caption.findColour (juce::Label::textColourId), vexo_ui::defaultTheme().textStrong);
}

TEST (Knob, DoubleClickReturnsToTheDefaultInOneGesture)
{
    QuelvaneProcessor processor;
    ThemedHost host;
    Knob knob (processor.parameterTree(), "mix", "Mix", false);
    host.hold (knob, { 0, 0, 104, 80 });
    setPlain (processor, "mix", 0.8f);
    // The slider is moved without notification and before the recorder exists, so only the
    // double-click's gesture is counted.
    knob.slider.setValue (0.8, juce::dontSendNotification);

    HostRecorder recorder (processor);
    Mouse mouse { knob.slider };
    // One double-click must reset the value and wrap it in a single begin and end pair for the
    // host.
    knob.slider.mouseDoubleClick (mouse.event ({ 52.0f, 30.0f }, 2));
    EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 0.35f);
    EXPECT_EQ (recorder.of ("mix").begins, 1);
    EXPECT_EQ (recorder.of ("mix").ends, 1);
}

TEST (Knob, OneHundredEightyPixelsCoverTheRange)
{
    QuelvaneProcessor processor;
    ThemedHost host;
    Knob knob (processor.parameterTree(), "mix", "Mix", false);
    host.hold (knob, { 0, 0, 104, 80 });
    setPlain (processor, "mix", 0.0f);
    knob.slider.setValue (0.0, juce::dontSendNotification);

    HostRecorder recorder (processor);
    Mouse mouse { knob.slider };
    mouse.down ({ 52.0f, 30.0f });
    // 90 px of the 180 px span moves from 0 to half the range.
    mouse.drag ({ 52.0f, -60.0f }); // half way up
    EXPECT_NEAR (plainValue (processor, "mix"), 0.5f, 0.002f);
    // From y 30 to y -150 is 180 px, the whole range, so mix reaches exactly 1.0.
    mouse.drag ({ 52.0f, -150.0f }); // 180 px up
    EXPECT_NEAR (plainValue (processor, "mix"), 1.0f, 1e-6f);
    mouse.up ({ 52.0f, -150.0f });
    EXPECT_EQ (recorder.of ("mix").begins, 1);
    EXPECT_EQ (recorder.of ("mix").ends, 1);

    // Right counts as up.
    setPlain (processor, "mix", 0.0f);
    mouse.down ({ 52.0f, 30.0f });
    // The same Mouse is reused; down() sets a new press point, and 90 px to the right gives the
    // same 0.5 as 90 px up.
    mouse.drag ({ 142.0f, 30.0f });
    EXPECT_NEAR (plainValue (processor, "mix"), 0.5f, 0.002f);
    mouse.up ({ 142.0f, 30.0f });
}

// Shift moves a knob a tenth as far, by drag and by wheel; pressing or letting go of it mid-drag
// moves nothing by itself.
TEST (Knob, ShiftDragsAndWheelsATenthAsFar)
{
    QuelvaneProcessor processor;
    ThemedHost host;
    Knob knob (processor.parameterTree(), "mix", "Mix", false);
    host.hold (knob, { 0, 0, 104, 80 });
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto restart = [&] {
        setPlain (processor, "mix", 0.0f);
        knob.slider.setValue (0.0, juce::dontSendNotification);
    };

    restart();
    Mouse mouse { knob.slider };
    mouse.down ({ 52.0f, 30.0f });
    // With Shift, 90 px counts as 9 px of the full scale: 9 / 180 = 0.05.
    mouse.drag ({ 52.0f, -60.0f }, shift); // 90 px up: a twentieth of the range, not a half
    EXPECT_NEAR (plainValue (processor, "mix"), 0.05f, 0.002f);
    // Dropping Shift makes the next 90 px count in full: 0.05 + 0.5 = 0.55.
    mouse.drag ({ 52.0f, -150.0f }, plain); // the next 90 px count in full, from where it is
    EXPECT_NEAR (plainValue (processor, "mix"), 0.55f, 0.002f);
    mouse.drag ({ 52.0f, -150.0f }, shift); // pressing Shift alone moves nothing
    EXPECT_NEAR (plainValue (processor, "mix"), 0.55f, 0.002f);
    // 90 px right under Shift adds a tenth of 0.5, giving 0.6.
    mouse.drag ({ 142.0f, -150.0f }, shift); // 90 px right, a tenth as far
    EXPECT_NEAR (plainValue (processor, "mix"), 0.6f, 0.002f);
    mouse.up ({ 142.0f, -150.0f });

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    restart();
    // An unshifted notch from zero gives the reference step against which the Shift notch is
    // compared.
    knob.slider.mouseWheelMove (mouse.event ({ 52.0f, 30.0f }, 1, {}), wheel);
    const double wholeTurn = knob.slider.getValue();
    ASSERT_GT (wholeTurn, 0.0);
    restart();
    juce::Thread::sleep (5); // the slider drops a wheel event stamped with the last one's time
    knob.slider.mouseWheelMove (mouse.event ({ 52.0f, 30.0f }, 1, juce::ModifierKeys::shiftModifier), wheel);
    // The tolerance is one percent of the full step.
    EXPECT_NEAR (knob.slider.getValue(), wholeTurn / 10.0, wholeTurn * 0.01);
}

// A control built on an ID the plug-in lacks is an error at once, not a control that turns and
// changes nothing.
TEST (Knob, UnknownIdIsAnError)
{
    QuelvaneProcessor processor;
    const std::pair<const char*, std::function<void()>> builders[] {
        { "misspelt", [&] { Knob knob (processor.parameterTree(), "noSuchParameter", "Ghost", false); } },
        { "band counted from zero", [&] { Knob knob (processor.parameterTree(), "band0Size", "Size", true); } },
        { "divider", [&] { CrossoverDivider divider (processor.parameterTree(), "xover4", "Boundary", [] (float f) { return f; }); } },
    };
    for (const auto& [what, build] : builders)
        EXPECT_THROW (build(), std::invalid_argument) << what;

    Knob knob (processor.parameterTree(), "mix", "Mix", false);
    // A valid knob records its parameter ID as a component property for other code to find.
    EXPECT_EQ (knob.slider.getProperties()[boundParameterProperty].toString(), "mix");
}

// A row takes the largest height at which every knob's widest text fits its knob, in quarter steps.
TEST (Knob, ValueTextRowSharesTheLargestHeightThatFitsEveryKnob)
{
    using value_text::Room;
    struct Case
    {
        std::vector<Room> row;
        float height;
    };
    // Heights are rounded down to quarter steps, capped at 15 and floored at 9. At width 106 the
    // text gets 94 px, so a factor of 7.2 gives 13.06 and rounds to 13.0. A factor of 30 would
    // need 3.13, which is floored to 9. An empty row gets the 15 cap.
    const Case cases[] {
        { { { 3.0f, 106 }, { 4.0f, 106 } }, 15.0f }, // 60 px at 15: room to spare
        { { { 3.0f, 106 }, { 7.2f, 106 } }, 13.0f }, // 94 / 7.2 = 13.06
        { { { 7.2f, 106 }, { 7.2f, 112 } }, 13.0f }, // the narrower knob decides
        { { { 30.0f, 106 } }, 9.0f }, // never below legible
        { {}, 15.0f },
    };
    for (const auto& c : cases)
    {
        const float h = value_text::sharedHeight (c.row);
        EXPECT_FLOAT_EQ (h, c.height);
        for (const auto& knob : c.row)
            if (h > value_text::smallestHeight)
            {
                // At the 9 px floor the text may still overflow, so the fit is checked only above
                // it.
                EXPECT_LE (knob.widthPerHeight * h + value_text::boxPadding, static_cast<float> (value_text::boxWidth (knob, h)));
            }
    }
    // 4.0 times 15 is 60 px of text; with the padding implied above (106 - 94 = 12), the box is
    // 72.
    EXPECT_EQ (value_text::boxWidth ({ 4.0f, 106 }, 15.0f), 72);
    // 9.0 times 15 plus 12 is 147, which is clamped to the knob's 106.
    EXPECT_EQ (value_text::boxWidth ({ 9.0f, 106 }, 15.0f), 106); // never wider than the knob
}
