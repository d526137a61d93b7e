// The renderer's WAV reading on any bytes: no crash, no runaway allocation, and what it accepts is
// what the renderer promises to hand the processor.
#include "offline_render.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Only named in messages; made once, as parsing a path per input is not what is under test.
    static const juce::File name ("/fuzz/input.wav");
    // The stream reads the fuzzer's bytes where they are: no copy per input.
    auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    const auto error = quelvane::render::readWavStream (std::move (stream), name, samples, sampleRate);
    if (error.isNotEmpty())
        return 0;

    if (samples.getNumChannels() < 1 || samples.getNumChannels() > 2 || sampleRate < 8000.0 || sampleRate > 768000.0)
    {
        std::fprintf (stderr, "invariant broken: accepted %d channels at %f Hz\n", samples.getNumChannels(), sampleRate);
        std::abort();
    }
    return 0;
}
