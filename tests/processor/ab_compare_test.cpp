/*
 * Tests the processor's A/B compare, which keeps two settings: one heard, the other waiting in
 * edits().compareState(). switchTo swaps them and copyHeardToOther overwrites the waiting one,
 * each as a single undo step. The tests check the compare state of a fresh instance, switching and
 * copying with undo and redo, and that a settled switch renders the same samples as the other
 * setting set directly. They also check that a switch while sound plays steps no further than
 * steady play or an equal Mix move, and how the compare element fares in a saved state: round
 * trip, absence, and hostile contents. The helpers render a sine block by block, waiting for the
 * plate engine's table builds before each block.
 */
#include "ab_compare.h"
#include "edit_recorder.h"
#include "processor_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Takes a 0..1 value and notifies the host, as a control would; getParameter's result is
// dereferenced unchecked, so the id must exist.
void setNormalised (QuelvaneProcessor& processor, const juce::String& id, float value)
{
    processor.parameterTree().getParameter (id)->setValueNotifyingHost (value);
}

// Far from the first program in everything but the motion rates, whose phases would carry the
// time spent at A ever after: plates, metals, geometry, the wet chain.
void makeSettingB (QuelvaneProcessor& processor)
{
    setPlain (processor, "plates", 1.0f);
    setPlain (processor, "band1Material", 4.0f);
    setPlain (processor, "band2Material", 2.0f);
    setNormalised (processor, "band1Size", 0.9f);
    setNormalised (processor, "band2Stiffness", 0.2f);
    setNormalised (processor, "band1PickLX", 0.15f);
    setNormalised (processor, "band2DriverY", 0.7f);
    setPlain (processor, "mix", 0.8f);
    setPlain (processor, "decay", 1.5f);
    setPlain (processor, "air", 0.1f);
    setPlain (processor, "xover1", 400.0f);
}

// Table builds land on the worker's time; a test that waits for each before the next block hears
// the same swap wherever the machine is slow.
void waitForTables (QuelvaneProcessor& processor)
{
    // Polls at most 2000 times with a 1 ms sleep, so after roughly two seconds it gives up and
    // lets the block run anyway; it returns at once when the built sequence has caught up with the
    // requested one.
    auto& engine = processor.plateEngine();
    for (int i = 0; i < 2000 && engine.builtTableSequence() != engine.requestedTableSequence(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// Output appended over successive play calls, so sample i of two renders started together is the
// same instant of input.
struct Render
{
    std::vector<float> left, right;
};

// A sine into both channels, or silence.
void play (QuelvaneProcessor& processor, Render& out, int blocks, bool sound = true)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // Counting from the samples already rendered keeps the sine's phase continuous across
        // blocks and across play calls, so two renders of equal length are fed identical input.
        const auto start = out.left.size();
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = static_cast<double> (start + static_cast<size_t> (i));
            // A 220 Hz sine at 0.5 on the left and 0.8 times that on the right, so the channels
            // differ; all zeros when sound is false.
            const float x = sound ? 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * n / rate)) : 0.0f;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, 0.8f * x);
        }
        // Waiting before every block makes the block in which a new table lands the same on a fast
        // or a slow machine.
        waitForTables (processor);
        processor.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }
}

void prepare (QuelvaneProcessor& processor)
{
    // The processor's recorded rate and block size and the prepared engine get the same values.
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

// Largest absolute difference between neighbouring samples over [from, to), cut off at the
// signal's end; 0 for an empty range.
float largestStep (const std::vector<float>& signal, size_t from, size_t to)
{
    float largest = 0.0f;
    // Starting at 1 or later keeps signal[i - 1] inside the vector.
    for (size_t i = std::max<size_t> (from, 1); i < to && i < signal.size(); ++i)
        largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));
    return largest;
}
} // namespace

TEST (AbCompare, AFreshInstanceWaitsWithACopyOfWhatIsHeard)
{
    QuelvaneProcessor processor;
    // The other instance's program 4 checks that one instance's choice does not reach another
    // instance's waiting setting.
    processor.setCurrentProgram (4);
    QuelvaneProcessor fresh;
    const auto compare = fresh.edits().compareState();
    EXPECT_FALSE (compare.bHeard);
    EXPECT_EQ (compare.other.values, allValues (fresh));
    EXPECT_EQ (compare.other.choice, fresh.programChoice());
}

TEST (AbCompare, SwitchingKeepsEachLettersSettingAndIsOneStep)
{
    QuelvaneProcessor processor;
    auto& edits = processor.edits();
    const auto original = allValues (processor);
    setPlain (processor, "mix", 0.9f);
    const auto settingA = allValues (processor);

    // B waited as a copy of the starting values, so the switch brings back the original and leaves
    // the Mix 0.9 with A.
    edits.switchTo (true);
    EXPECT_TRUE (edits.bHeard());
    EXPECT_EQ (allValues (processor), original);
    EXPECT_EQ (edits.undoName(), "Switch to B");
    processor.chooseProgram (8);
    // setPlain is not recorded as a step: the count below holds only the two switches and the
    // program choice.
    setPlain (processor, "decay", 9.0f);
    const auto settingB = allValues (processor);
    const auto choiceB = processor.programChoice();

    edits.switchTo (false);
    EXPECT_EQ (allValues (processor), settingA);
    // A comes back with its own program choice, program 0, not the 8 chosen while B was heard.
    EXPECT_EQ (processor.programChoice().program, 0);
    edits.switchTo (false); // already heard: nothing
    EXPECT_EQ (edits.undoCount(), 3); // the switches and the program chosen between them
    EXPECT_EQ (edits.undoName(), "Switch to A");

    edits.switchTo (true);
    EXPECT_EQ (allValues (processor), settingB);
    EXPECT_EQ (processor.programChoice(), choiceB);

    // Undoing the switch puts A back as heard and B, as it was when left, back as waiting.
    edits.undo();
    EXPECT_FALSE (edits.bHeard());
    EXPECT_EQ (allValues (processor), settingA);
    EXPECT_EQ (edits.compareState().other.values, settingB);
    edits.redo();
    EXPECT_TRUE (edits.bHeard());
    EXPECT_EQ (allValues (processor), settingB);
}

TEST (AbCompare, CopyIsOneStepThatUndoesToTheOldWaitingSetting)
{
    QuelvaneProcessor processor;
    auto& edits = processor.edits();
    // Taken before the copy so the undo can be checked to restore exactly this waiting setting.
    const auto original = edits.compareState().other;
    setPlain (processor, "mix", 0.9f);
    EXPECT_EQ (edits.copyName(), "Copy A to B");

    const auto values = allValues (processor);
    // The copy writes only the waiting setting: the heard values and the heard letter stay as they
    // were.
    edits.copyHeardToOther();
    EXPECT_EQ (edits.undoName(), "Copy A to B");
    EXPECT_EQ (edits.compareState().other.values, values);
    EXPECT_FALSE (edits.bHeard());

    // Undo restores the waiting setting alone; the heard values keep the Mix 0.9.
    edits.undo();
    EXPECT_EQ (edits.compareState().other, original);
    EXPECT_EQ (allValues (processor), values);

    edits.switchTo (true);
    // The copy's name follows the heard letter, so it turns once B is heard.
    EXPECT_EQ (edits.copyName(), "Copy B to A");
}

// After the engine's cross-fade and glides settle, a switched instance plays, bit for bit, what one
// set to the other setting from the start plays: what the engine swaps in a new table for (plates,
// geometry, crossovers) and what it glides to (mix, decay, air, a metal's damping) alike.
TEST (AbCompare, ASwitchSoundsAsTheOtherSettingSetDirectly)
{
    // Changes only what, by the comment above, the engine builds a new table for; makeSettingB
    // adds the gliding controls too.
    const auto tableOnly = [] (QuelvaneProcessor& p) {
        setPlain (p, "plates", 1.0f);
        setNormalised (p, "band1Size", 0.9f);
        setNormalised (p, "band2Stiffness", 0.2f);
        setNormalised (p, "band1PickLX", 0.15f);
        setNormalised (p, "band2DriverY", 0.7f);
        setPlain (p, "xover1", 400.0f);
    };
    struct Case
    {
        const char* what;
        std::function<void (QuelvaneProcessor&)> makeB;
        // Both cases give 0, so the output must match bit for bit.
        float tolerance; // of the direct instance's peak
    };
    const std::vector<Case> cases {
        { "table changes", tableOnly, 0.0f },
        { "everything", makeSettingB, 0.0f },
    };

    for (const auto& c : cases)
    {
        // switched reaches B and returns to A, so B waits in it; direct is set to B at once. The
        // ASSERT_NE keeps the comparison from passing trivially.
        QuelvaneProcessor switched, direct;
        c.makeB (direct);
        auto& edits = switched.edits();
        edits.switchTo (true);
        c.makeB (switched);
        edits.switchTo (false);
        ASSERT_NE (allValues (switched), allValues (direct)) << c.what;

        prepare (switched);
        prepare (direct);
        Render a, b;
        // 20 silent blocks at A before the switch, so the engine has built and applied A's tables.
        play (switched, a, 20, false);
        play (direct, b, 20, false);
        edits.switchTo (true);
        ASSERT_EQ (allValues (switched), allValues (direct)) << c.what;

        // 375 blocks of silence, about two seconds, for the cross-fade and the glides to finish.
        const int settle = static_cast<int> (2.0 * rate) / blockSize;
        play (switched, a, settle, false);
        play (direct, b, settle, false);
        EXPECT_FALSE (switched.plateEngine().crossfading()) << c.what;
        // The two instances reach equal output by different routes: the switched one has applied a
        // different sequence of tables.
        EXPECT_NE (switched.plateEngine().appliedTableSequence(), direct.plateEngine().appliedTableSequence()) << c.what;

        const auto from = a.left.size();
        // 1.5 * 48000 / 256 = 281.25, truncated to 281 blocks of sine compared sample for sample.
        const int heard = static_cast<int> (1.5 * rate) / blockSize;
        play (switched, a, heard);
        play (direct, b, heard);
        float peak = 0.0f, worst = 0.0f;
        for (size_t i = from; i < a.left.size(); ++i)
        {
            // peak is taken from the direct render on both channels; worst is the largest
            // per-sample difference on either channel.
            peak = std::max ({ peak, std::abs (b.left[i]), std::abs (b.right[i]) });
            worst = std::max ({ worst, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
        }
        // Requiring a peak above 0.1 keeps a silent output from passing the comparison.
        EXPECT_GT (peak, 0.1f) << c.what;
        EXPECT_LE (worst, c.tolerance * peak) << c.what << ": " << juce::Decibels::gainToDecibels (worst / peak) << " dB";
    }
}

// A switch between two far-apart settings while sound plays steps no further from one sample to the
// next than the sound at either setting does, or than the same Mix move made by one knob does: the
// engine moves its wet and dry gains once a control tick, so a large Mix change steps as far there.
TEST (AbCompare, ASwitchWhilePlayingIsClickFree)
{
    // 2400 samples. The change is measured over one window after it, and the steady levels over
    // ten windows (half a second) before it and at the end.
    const size_t window = static_cast<size_t> (0.05 * rate);
    // 48000 / 256 = 187.5, truncated to 187 blocks, so the change falls at sample 47872. That
    // exceeds 10 * window = 24000, so changeAt - 10 * window cannot wrap around in size_t.
    const int steady = static_cast<int> (1.0 * rate) / blockSize;
    const int after = static_cast<int> (1.0 * rate) / blockSize;

    const auto measure = [&] (const std::function<void (QuelvaneProcessor&)>& change, float& before, float& at, float& later) {
        QuelvaneProcessor processor;
        // Each measured instance starts at A with makeSettingB waiting in B, the same start for
        // the switch and the Mix move.
        processor.edits().switchTo (true);
        makeSettingB (processor);
        processor.edits().switchTo (false);
        prepare (processor);
        Render out;
        play (processor, out, steady);
        const auto changeAt = out.left.size();
        change (processor);
        play (processor, out, after);
        before = largestStep (out.left, changeAt - 10 * window, changeAt);
        at = largestStep (out.left, changeAt, changeAt + window);
        later = largestStep (out.left, out.left.size() - 10 * window, out.left.size());
    };

    float aSteady = 0, atSwitch = 0, bSteady = 0;
    measure ([] (QuelvaneProcessor& p) { p.edits().switchTo (true); }, aSteady, atSwitch, bSteady);
    float mixBefore = 0, atMix = 0, mixAfter = 0;
    measure ([] (QuelvaneProcessor& p) { setPlain (p, "mix", 0.8f); }, mixBefore, atMix, mixAfter);

    // The switch may step up to 10% further than the largest of steady A, steady B and the Mix
    // move's own step.
    EXPECT_LE (atSwitch, 1.1f * std::max ({ aSteady, bSteady, atMix })) << "largest step at A " << aSteady << ", at the switch " << atSwitch
                                                                        << ", at B " << bSteady << ", at the same Mix move " << atMix;
}

TEST (AbCompare, BothSettingsAndTheHeardLetterTravelWithTheState)
{
    juce::MemoryBlock block;
    CompareState saved;
    std::vector<float> heard;
    {
        QuelvaneProcessor processor;
        setPlain (processor, "mix", 0.9f);
        processor.edits().switchTo (true);
        processor.chooseProgram (11);
        setPlain (processor, "decay", 9.0f);
        saved = processor.edits().compareState();
        heard = allValues (processor);
        // Saved while B is heard, with A's Mix 0.9 waiting, so the state must carry both settings
        // and the heard letter.
        block = stateOf (processor);
    }

    QuelvaneProcessor restored;
    load (restored, block);
    EXPECT_EQ (allValues (restored), heard);
    EXPECT_EQ (restored.edits().compareState(), saved);
    EXPECT_TRUE (restored.edits().bHeard());
    // Saving the restored instance again gives the same bytes, so loading and saving lose nothing.
    EXPECT_EQ (stateOf (restored), block);

    restored.edits().switchTo (false);
    EXPECT_EQ (allValues (restored), saved.other.values);
    // The Mix 0.9 set at A before the switch comes back with A.
    EXPECT_FLOAT_EQ (plainValue (restored, "mix"), 0.9f);
}

TEST (AbCompare, AStateWithoutTheElementLoadsAsBefore)
{
    QuelvaneProcessor source;
    source.setCurrentProgram (5);
    setPlain (source, "mix", 0.6f);
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (source).getData(), static_cast<int> (stateOf (source).getSize()));
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName (compareElementName), nullptr);
    // Removing the element leaves a state that has the parameters and program but no compare data.
    xml->removeChildElement (xml->getChildByName (compareElementName), true);
    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary (*xml, old);

    QuelvaneProcessor processor;
    // The receiving instance is first put at B with Decay 9, so the test shows the load resets the
    // compare state rather than keeping this one.
    processor.edits().switchTo (true);
    setPlain (processor, "decay", 9.0f);
    load (processor, old);
    EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 0.6f);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    const auto compare = processor.edits().compareState();
    EXPECT_FALSE (compare.bHeard);
    EXPECT_EQ (compare.other.values, allValues (processor));
    EXPECT_EQ (compare.other.choice, processor.programChoice());
}

// The element is read under the same limits as the rest of the state: what the hardening refuses
// refuses the whole state, and what it lets through is brought into range or ignored.
TEST (AbCompare, HostileElementsAreRefusedOrTamed)
{
    // Each hostile case is expected to end in one of these outcomes, checked after the load.
    enum class Outcome
    {
        refused, // the state changes nothing
        ignored, // the state loads, and waits with a copy of itself
        tamed // the state loads with the element, its values in range
    };
    const auto paramText = [] (const juce::String& id, const juce::String& value) { return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>"; };
    // deep nests 40 a elements; many holds 20000 PARAM elements with unknown ids.
    juce::String deep, many;
    for (int i = 0; i < 40; ++i)
        deep << "<a>";
    for (int i = 0; i < 40; ++i)
        deep << "</a>";
    for (int i = 0; i < 20000; ++i)
        many << paramText ("unknown" + juce::String (i), juce::String (i));

    struct Case
    {
        const char* what;
        juce::String attributes, children;
        Outcome outcome;
    };
    const std::vector<Case> cases {
        { "no heard letter", "", paramText ("mix", "0.2"), Outcome::ignored },
        { "another letter", "heard=\"C\"", paramText ("mix", "0.2"), Outcome::ignored },
        { "infinite value", "heard=\"B\"", paramText ("mix", "inf"), Outcome::refused },
        { "not a number", "heard=\"B\"", paramText ("mix", "nan"), Outcome::refused },
        { "overflowing exponent", "heard=\"B\"", paramText ("mix", "1e99999999999"), Outcome::refused },
        { "too deep", "heard=\"B\"", deep, Outcome::refused },
        { "too large", "heard=\"B\"", many + many + many, Outcome::refused },
        { "many unknown parameters", "heard=\"B\"", many + paramText ("mix", "0.2"), Outcome::tamed },
        { "values out of range", "heard=\"B\"", paramText ("mix", "7") + paramText ("band1Material", "-3") + paramText ("decay", "text"), Outcome::tamed },
        { "a program out of range", "heard=\"B\" quelvaneProgram=\"99\" quelvaneProgramSelected=\"1\"", paramText ("mix", "0.2"), Outcome::tamed },
        { "a second element after it", "heard=\"B\"", paramText ("mix", "0.2") + "</" + juce::String (compareElementName) + "><" + compareElementName + " heard=\"A\">", Outcome::tamed },
        { "a preset name no store writes", "heard=\"B\" quelvaneUserPreset=\"a/../b\"", paramText ("mix", "0.2"), Outcome::tamed },
    };

    for (const auto& c : cases)
    {
        QuelvaneProcessor source;
        setPlain (source, "mix", 0.7f);
        const auto sourceValues = allValues (source);
        auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (source).getData(), static_cast<int> (stateOf (source).getSize()));
        xml->removeChildElement (xml->getChildByName (compareElementName), true);
        // The element is removed and rebuilt as text by replacing the root's closing tag, so
        // malformed attributes and children reach the parser unchanged; this needs the root
        // element to be named Quelvane.
        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                              .replace ("</Quelvane>", "<" + juce::String (compareElementName) + " " + c.attributes + ">" + c.children + "</"
                                                           + compareElementName + "></Quelvane>");
        juce::MemoryBlock block;
        {
            // A fixed leading int, then the text's UTF-8 byte count plus one for the terminating
            // zero, then the text and that zero; the inner scope ends the stream before the block
            // is used.
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt (static_cast<int> (text.getNumBytesAsUTF8() + 1));
            out << text;
            out.writeByte (0);
        }

        QuelvaneProcessor processor;
        // Decay 9 and a switch to B make a refused load visible, and the switch is the undo step
        // that a refused state must leave in place.
        setPlain (processor, "decay", 9.0f);
        processor.edits().switchTo (true);
        const auto before = allValues (processor);
        const auto compareBefore = processor.edits().compareState();
        load (processor, block);

        const auto compare = processor.edits().compareState();
        switch (c.outcome)
        {
            case Outcome::refused:
                EXPECT_EQ (allValues (processor), before) << c.what;
                EXPECT_EQ (compare, compareBefore) << c.what;
                EXPECT_TRUE (processor.edits().canUndo()) << c.what;
                break;
            case Outcome::ignored:
                // The element is dropped: the parameters load, and the waiting setting is a copy
                // of them with A heard.
                EXPECT_EQ (allValues (processor), sourceValues) << c.what;
                EXPECT_FALSE (compare.bHeard) << c.what;
                EXPECT_EQ (compare.other.values, sourceValues) << c.what;
                break;
            case Outcome::tamed:
                // The heard values stay the state's own; only the waiting setting comes from the
                // element, each value within 0..1 and the program within range.
                EXPECT_EQ (allValues (processor), sourceValues) << c.what;
                EXPECT_TRUE (compare.bHeard) << c.what;
                ASSERT_EQ (compare.other.values.size(), sourceValues.size()) << c.what;
                for (size_t i = 0; i < sourceValues.size(); ++i)
                {
                    EXPECT_GE (compare.other.values[i], 0.0f) << c.what << " " << i;
                    EXPECT_LE (compare.other.values[i], 1.0f) << c.what << " " << i;
                }
                EXPECT_GE (compare.other.choice.program, 0) << c.what;
                EXPECT_LT (compare.other.choice.program, QuelvaneProcessor::programCount) << c.what;
                // An unsafe user preset name is cleared rather than kept.
                EXPECT_TRUE (compare.other.choice.userPreset.isEmpty()) << c.what;
                // What was read is what a switch brings in, value for value.
                processor.edits().switchTo (false);
                // Going to A and back to B must reproduce the same compare state, so nothing read
                // was out of range only until the first switch.
                processor.edits().switchTo (true);
                EXPECT_EQ (processor.edits().compareState(), compare) << c.what;
                break;
        }
    }
}
