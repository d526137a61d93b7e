/*
 * Checks that preparing the processor while thread creation is made to fail neither throws nor
 * changes the sound. Each parameter runs once as the very first prepare and once as a change from
 * 44100 Hz to 48000 Hz. A reference processor with the same settings is prepared normally. The
 * failing processor must then report the new rate, ring on after an impulse, stay finite, and
 * match the reference bit for bit.
 */
#include "processor_test_support.h"
#include "quelvane_processor.h"
#include "thread_start_failure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// One second of the wet signal after an impulse, left channel.
std::vector<float> playImpulse (QuelvaneProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    // 48000 / 512 truncates to 93 blocks, so 47616 samples are collected, just short of one
    // second.
    for (int block = 0; block < static_cast<int> (rate) / blockSize; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
        EXPECT_NO_THROW (processor.processBlock (buffer, midi));
        // Only the left channel is recorded, appended block after block.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

struct HostCall
{
    const char* name;
    double earlierRate; // 0: the failing prepare is the first
};

// Lets gtest print a parameter by its name in failure messages.
std::ostream& operator<< (std::ostream& os, const HostCall& c)
{
    return os << c.name;
}

class PrepareWithoutThreads : public ::testing::TestWithParam<HostCall>
{
};
} // namespace

// The host's call returns, and the blocks play the first table exactly as a processor whose worker
// started.
TEST_P (PrepareWithoutThreads, ReturnsAndPlaysTheFirstTable)
{
    if (! ThreadStartFailure::available())
        GTEST_SKIP() << "no way to make thread creation fail here";
    QuelvaneProcessor reference, processor;
    for (auto* p : { &reference, &processor })
    {
        // Copper rung long: the bank gain starts pulled down, which only a finished prepare sets.
        setPlain (*p, "mix", 1.0f);
        setPlain (*p, "decay", 10.0f);
        for (int band = 1; band <= 4; ++band)
            setPlain (*p, "band" + juce::String (band) + "Material", 4.0f);
        // A non-zero earlierRate prepares first at that rate, so the failing call below is a rate
        // change rather than a first prepare.
        if (GetParam().earlierRate > 0.0)
            p->prepareToPlay (GetParam().earlierRate, blockSize);
    }
    reference.prepareToPlay (rate, blockSize);
    {
        // The scope limits the thread failure to this one prepare; the reference was already
        // prepared with threads allowed.
        const ThreadStartFailure noThreads;
        // Confirms the guard is in effect, so a pass cannot come from the worker starting anyway.
        ASSERT_FALSE (threadsCanStart());
        EXPECT_NO_THROW (processor.prepareToPlay (rate, blockSize));
    }
    EXPECT_DOUBLE_EQ (processor.displaySampleRate(), rate);

    const auto expected = playImpulse (reference);
    const auto played = playImpulse (processor);
    ASSERT_EQ (played.size(), expected.size());
    double tailEnergy = 0.0;
    // Sums squares over the second half, indices 23808 to 47615, then takes the RMS against the
    // 1e-4 floor.
    for (size_t i = played.size() / 2; i < played.size(); ++i)
        tailEnergy += static_cast<double> (played[i]) * played[i];
    EXPECT_GT (std::sqrt (tailEnergy / static_cast<double> (played.size() / 2)), 1e-4) << "the tail still rings";
    bool finite = true;
    for (const float x : played)
        finite = finite && std::isfinite (x);
    EXPECT_TRUE (finite);
    int differing = 0;
    for (size_t i = 0; i < played.size(); ++i)
        differing += std::memcmp (&played[i], &expected[i], sizeof (float)) == 0 ? 0 : 1;
    EXPECT_EQ (differing, 0) << "samples unlike the reference's";
}

// The name generator makes the cases end in /FirstPrepare and /SampleRateChange.
INSTANTIATE_TEST_SUITE_P (Processor, PrepareWithoutThreads,
                          ::testing::Values (HostCall { "FirstPrepare", 0.0 }, HostCall { "SampleRateChange", 44100.0 }),
                          [] (const ::testing::TestParamInfo<HostCall>& call) { return std::string (call.param.name); });
