/*
 * Checks the processor's fixed answers to the host, its bus-layout rules, how MIDI controllers are
 * parsed, its meters, the settings snapshot it builds for the engine, and that its audio callback
 * neither allocates nor locks. Each test builds a fresh processor. setPlain and layoutOf from the
 * support header set parameters and layouts before prepareToPlay, and processBlock runs after it.
 * Blocks are run inside realtimeSafe or a RealtimeTrap scope, so the same calls also check
 * real-time behaviour. Meter and spectrum results are read back through publishedMotion and
 * publishedSpectrum after a block.
 */
#include "midi_controllers.h"
#include "../engine/engine_test_support.h"
#include "processor_test_support.h"
#include "realtime_check.h"

#include <gtest/gtest.h>

using namespace quelvane;
using namespace quelvane::testing;

TEST (ProcessorFrame, FixedAnswers)
{
    QuelvaneProcessor processor;
    EXPECT_EQ (processor.getName(), "Quelvane");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_FALSE (processor.isMidiEffect());
    // This is the constant derived in TailIsLongestPreDelayPlusLongestModeDecay below, so changing
    // either factor there changes this value.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 109.02115269756446);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 23);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // A new processor starts on program 0 and counts it as selected.
    EXPECT_TRUE (processor.programChoice().programSelected);
    // A null bypass parameter means the processor exposes no bypass parameter of its own.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    // ASSERT rather than EXPECT: the lines below index input bus 1, and getBus returns null for a
    // bus that does not exist.
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    // The sidechain starts switched off, but a host that enables it gets stereo by default.
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getBus (true, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorFrame, TailIsLongestPreDelayPlusLongestModeDecay)
{
    // The factors give 12 × 4 × 1.8 × 10^0.1 ≈ 86.4 × 1.2589 ≈ 108.77 s, and 0.25 s is added, so
    // the expected tail is ≈ 109.02 s.
    const float longestDecay = 12.0f * 4.0f * 1.8f * std::pow (10.0f, 0.1f);
    EXPECT_NEAR (0.25 + static_cast<double> (longestDecay), QuelvaneProcessor::tailLengthSeconds, 1e-5);
}

TEST (ProcessorFrame, BusLayoutRules)
{
    const auto disabled = juce::AudioChannelSet::disabled();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto quad = juce::AudioChannelSet::quadraphonic();
    struct Case
    {
        juce::AudioChannelSet in, out, sidechain;
        bool accepted;
    };
    // Taken together, the main input must be mono or stereo, and the output must be stereo or
    // mono. Mono may widen to stereo, but stereo may not narrow to mono. The sidechain may be
    // disabled, mono or stereo, and nothing wider.
    const Case cases[] = {
        { stereo, stereo, disabled, true },
        { mono, mono, disabled, true },
        { mono, stereo, disabled, true },
        { stereo, mono, disabled, false },
        { quad, quad, disabled, false },
        { stereo, quad, disabled, false },
        { disabled, stereo, disabled, false },
        { stereo, disabled, disabled, false },
        { stereo, stereo, mono, true },
        { stereo, stereo, stereo, true },
        { mono, stereo, stereo, true },
        { stereo, stereo, quad, false },
        { stereo, stereo, juce::AudioChannelSet::createLCR(), false },
    };

    QuelvaneProcessor processor;
    // The failure message names all three channel sets, because one loop covers every case.
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out, c.sidechain)), c.accepted)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / sidechain " << c.sidechain.getDescription();

    // These layouts go through the public isBusesLayoutSupported. A layout with no sidechain entry
    // at all is accepted. A layout with no main input bus is refused.
    juce::AudioProcessor::BusesLayout noSidechainBus;
    noSidechainBus.inputBuses.add (stereo);
    noSidechainBus.outputBuses.add (stereo);
    EXPECT_TRUE (processor.isBusesLayoutSupported (noSidechainBus));

    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (stereo);
    EXPECT_FALSE (processor.isBusesLayoutSupported (noInputBus));
}

TEST (ProcessorFrame, MidiControllersParseTheLastValueOfEachKind)
{
    struct Case
    {
        std::vector<std::vector<std::uint8_t>> messages;
        float pitchBend, modWheel;
    };
    // Pitch bend is 14 bits, the low byte first: 0x00,0x40 gives 64×128 = 8192, the centre, which
    // maps to 0. 0x7F,0x7F gives 16383, which maps to (16383−8192)/8192 = 8191/8192. 0,0 maps to
    // −1. The low nibble of the status byte (E3, EF, B5) is the channel, and it is ignored. CC1
    // value 127 maps to 1, and two CC1 messages leave the last one, 32/127.
    const Case cases[] = {
        { { { 0xE0, 0x00, 0x40 } }, 0.0f, 0.0f },
        { { { 0xE3, 0x7F, 0x7F } }, 8191.0f / 8192.0f, 0.0f },
        { { { 0xEF, 0x00, 0x00 } }, -1.0f, 0.0f },
        { { { 0xB0, 0x01, 0x7F } }, 0.0f, 1.0f },
        { { { 0xB5, 0x01, 0x40 }, { 0xB5, 0x01, 0x20 } }, 0.0f, 32.0f / 127.0f },
        { { { 0xB0, 0x02, 0x7F }, { 0x90, 0x40, 0x7F } }, 0.0f, 0.0f }, // other controllers and notes ignored
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh state, so "last value wins" is only tested within one case's
        // messages.
        MidiControllerState state;
        for (const auto& m : c.messages)
            state.handle (m.data(), static_cast<int> (m.size()));
        EXPECT_FLOAT_EQ (state.pitchBend, c.pitchBend);
        EXPECT_FLOAT_EQ (state.modWheel, c.modWheel);
    }
}

TEST (ProcessorFrame, MonoInputFeedsBothSidesAndMetersSeeTheBlock)
{
    QuelvaneProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    // With mix at 0 the output should be the dry input. The parameter is set before prepareToPlay,
    // so the first block already uses it.
    setPlain (processor, "mix", 0.0f);
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 256; ++i)
    {
        // A square wave of ±0.5 has both an RMS and a peak of 0.5, which gives the meters one
        // exact value to check.
        buffer.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);
        // The layout is mono in and stereo out, so buffer channel 1 belongs only to the output.
        // Filling it with 123 shows the processor overwrites it rather than mixing it in.
        buffer.setSample (1, i, 123.0f); // an output-only channel: whatever is there must not be heard
    }
    EXPECT_TRUE (realtimeSafe ([&] { processor.processBlock (buffer, midi); }));

    EXPECT_FLOAT_EQ (processor.publishedMotion().inputRms.load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.publishedMotion().inputPeak.load(), 0.5f);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), i % 2 == 0 ? 0.5f : -0.5f) << i;
        // The mono input appears unchanged on both output channels.
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
    }
    EXPECT_FLOAT_EQ (processor.publishedMotion().outputRms.load(), 0.5f);
    EXPECT_DOUBLE_EQ (processor.displaySampleRate(), 48000.0);

    // A zero-length block must leave the meters at 0 rather than keep the previous block's levels.
    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_TRUE (realtimeSafe ([&] { processor.processBlock (empty, midi); }));
    EXPECT_EQ (processor.publishedMotion().inputRms.load(), 0.0f);
    EXPECT_EQ (processor.publishedMotion().outputPeak.load(), 0.0f);
}

TEST (ProcessorFrame, SnapshotFallsBackToDefaultsAndFoldsMuteSolo)
{
    QuelvaneProcessor processor;
    setPlain (processor, "band2Solo", 1.0f);
    setPlain (processor, "plates", 1.0f);
    setPlain (processor, "band3Material", 4.0f);
    setPlain (processor, "band1Size", 1.0f);
    setPlain (processor, "xover1", 20.0f);
    // The NaN is stored straight into the raw atomic, which skips the parameter's range checks.
    // readEngineSettings must then fall back to decay's default of 3.0.
    processor.parameterTree().getRawParameterValue ("decay")->store (std::numeric_limits<float>::quiet_NaN());

    // Soloing band 2 folds into the band levels as 1 for band 2 and 0 for the others. The plates
    // choice index 1 becomes a count of 2. xover1 typed as 20 is read back as 25.198421, not as
    // set. The last three checks pin parameters still at their defaults.
    const auto s = processor.readEngineSettings();
    EXPECT_FLOAT_EQ (s.decay, 3.0f);
    EXPECT_EQ (s.bandLevel[0], 0.0f);
    EXPECT_EQ (s.bandLevel[1], 1.0f);
    EXPECT_EQ (s.bandLevel[2], 0.0f);
    EXPECT_EQ (s.bandLevel[3], 0.0f);
    EXPECT_EQ (s.plates, 2);
    EXPECT_EQ (s.material[2], 4);
    EXPECT_FLOAT_EQ (s.geometry[0].sizeScale, 2.0f);
    EXPECT_FLOAT_EQ (s.geometry[1].sizeScale, 4.0f);
    EXPECT_FLOAT_EQ (s.xover[0], 25.198421f);
    EXPECT_FLOAT_EQ (s.airFactor, 0.55f);
    EXPECT_FLOAT_EQ (s.wetLoCutHz, 35.0f);
    EXPECT_FLOAT_EQ (s.geometry[3].pickRY, 0.54f);
}

TEST (ProcessorFrame, BlockCallbackNeitherAllocatesNorLocks)
{
    // Under sanitizers the trap's own interceptors are unavailable, so the test is skipped rather
    // than failed.
    if (! RealtimeTrap::available())
        GTEST_SKIP() << "sanitizer builds keep their own interceptors";
    QuelvaneProcessor processor;
    // Stereo main input plus a stereo sidechain is why the buffer below has four channels.
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(),
                                                     juce::AudioChannelSet::stereo())));
    setPlain (processor, "sc_on", 1.0f);
    setPlain (processor, "midi_on", 1.0f);
    // The processor is prepared at 44100 Hz here and prepared again at 48000 Hz before block 0.
    // That way the first block after a change of rate is also checked.
    processor.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 7);
    juce::Random random (7);

    // Message-thread events between blocks; each must be followed by a table swap on the audio thread.
    const auto sequenceBefore = processor.plateEngine().appliedTableSequence();
    // swapsSeen counts the blocks where crossfading turns from false to true, one per table swap.
    int swapsSeen = 0;
    bool wasCrossfading = false;
    // 600 blocks: a geometry change at block 100 and a program change at block 300. Each must lead
    // to a swap within the remaining blocks.
    for (int block = 0; block < 600; ++block)
    {
        if (block == 0)
            processor.prepareToPlay (48000.0, 512); // the first block after a fresh prepare is trapped too
        if (block == 100)
            setPlain (processor, "band1Size", 0.8f); // a geometry change: a new mode table
        if (block == 300)
            processor.setCurrentProgram (5);
        // Each request's table is built before the next block, so its swap lands however busy the machine is.
        ASSERT_TRUE (waitForBuiltTable (processor.plateEngine()));

        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        // The counts are copied while the trap is still active, and the report is built only when
        // something was caught. The report text is only for the failure message.
        RealtimeCounts counts;
        std::string report;
        {
            RealtimeTrap trap;
            processor.processBlock (buffer, midi);
            counts = trap.counts();
            report = counts.allocations + counts.locks > 0 ? trap.report() : std::string();
        }
        ASSERT_EQ (counts.allocations, 0) << "block " << block << "\n"
                                          << report;
        ASSERT_EQ (counts.locks, 0) << "block " << block << "\n"
                                    << report;

        const bool crossfading = processor.plateEngine().crossfading();
        // A swap is counted on the rising edge only, so a crossfade spanning many blocks counts
        // once.
        swapsSeen += crossfading && ! wasCrossfading ? 1 : 0;
        wasCrossfading = crossfading;
    }
    EXPECT_GE (swapsSeen, 2) << "a geometry change and a program change each swap tables";
    // The engine's table sequence must have moved from its value before the loop.
    EXPECT_NE (processor.plateEngine().appliedTableSequence(), sequenceBefore);
}

TEST (ProcessorFrame, SpectrumFramesAreHandedOverWhole)
{
    QuelvaneProcessor processor;
    setPlain (processor, "mix", 0.0f);
    processor.prepareToPlay (48000.0, 1024);
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    // Three silent 1024-sample blocks. Afterwards spectrumReady must read exactly 1.
    for (int block = 0; block < 3; ++block)
    {
        buffer.clear();
        ASSERT_TRUE (realtimeSafe ([&] { processor.processBlock (buffer, midi); }));
    }
    EXPECT_EQ (processor.publishedSpectrum().spectrumReady.load(), 1);
}
