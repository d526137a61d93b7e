#include "processor_test_support.h"
#include "realtime_check.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quelvane;
using namespace quelvane::testing;

// A sidechain bus, mono or stereo, drives the whoop and slosh; a disabled bus drives nothing, even
// with the sidechain switched on. The main input stays silent, so only the sidechain can move them.
TEST (SidechainMotion, TheBusDrivesWhoopAndSloshOnlyWhenEnabled)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case
    {
        const char* name;
        juce::AudioChannelSet in, out, sidechain;
        bool drives;
    };
    const Case cases[] {
        { "stereo main, stereo sidechain", stereo, stereo, stereo, true },
        { "stereo main, mono sidechain", stereo, stereo, mono, true },
        // The sidechain shares its channel with the right output: it must be read before it is overwritten.
        { "mono in, stereo out, mono sidechain", mono, stereo, mono, true },
        { "sidechain disabled", stereo, stereo, juce::AudioChannelSet::disabled(), false },
    };

    for (const Case& c : cases)
    {
        QuelvaneProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.in, c.out, c.sidechain))) << c.name;
        setPlain (processor, "sc_on", 1.0f);
        setPlain (processor, "sc_whoop", 1.0f);
        setPlain (processor, "sc_slosh", 1.0f);
        setPlain (processor, "band1Water", 1.0f);
        processor.prepareToPlay (48000.0, 512);

        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        const int sidechainFirst = c.in.size();
        ASSERT_EQ (channels, c.sidechain.size() > 0 ? c.in.size() + c.sidechain.size() : 2) << c.name;
        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 188; ++block) // 2 s: ten attack time constants at the default "sc_follow"
        {
            buffer.clear();
            // Every channel past the main input carries the sidechain (none does when it is disabled).
            for (int ch = sidechainFirst; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 750.0f * static_cast<float> (i) / 48000.0f));
            ASSERT_TRUE (realtimeSafe ([&] { processor.processBlock (buffer, midi); })) << c.name;
        }

        const float whoop = processor.publishedMotion().sidechainWhoopDrive.load();
        const float slosh = processor.publishedMotion().sidechainSloshDrive.load();
        if (c.drives)
        {
            // A 0.5 peak saturates softly to 1 - exp(-2.75) = 0.936; no bloom holds it back.
            EXPECT_NEAR (whoop, 0.936f, 0.01f) << c.name;
            EXPECT_NEAR (slosh, 0.936f, 0.01f) << c.name;
        }
        else
        {
            EXPECT_EQ (whoop, 0.0f) << c.name;
            EXPECT_EQ (slosh, 0.0f) << c.name;
        }
        EXPECT_EQ (processor.publishedMotion().sloshDepth.load(), processor.plateEngine().motionValues().sloshDepth) << c.name;
    }
}
