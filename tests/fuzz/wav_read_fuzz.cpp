// The renderer's audio file reading on any bytes: no crash, no runaway allocation, and what it
// accepts is what the renderer promises to hand the processor. The seeds are WAV files, and the
// sound file library tells every format it reads by its first bytes.
#include "audio_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Only named in messages; made once, as parsing a path per input is not what is under test.
    static const juce::File name ("/fuzz/input.wav");
    // Compressed frames can decode to far more than their bytes: a cap keeps each input quick.
    constexpr juce::int64 maxFrames = 1 << 22;
    // The stream reads the fuzzer's bytes where they are: no copy per input.
    auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
    quelvane::render::AudioData audio;
    const auto error = quelvane::render::readAudioStream (std::move (stream), name, "input", audio, maxFrames);
    if (error.isNotEmpty())
        return 0;

    const auto channels = audio.samples.getNumChannels();
    if (channels < 1 || channels > 2 || audio.sampleRate < 8000.0 || audio.sampleRate > 768000.0
        || audio.samples.getNumSamples() > maxFrames)
    {
        std::fprintf (stderr, "invariant broken: accepted %d channels, %d frames at %f Hz\n", channels,
                      audio.samples.getNumSamples(), audio.sampleRate);
        std::abort();
    }
    return 0;
}
