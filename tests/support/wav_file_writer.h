#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quelvane::testing
{

// A WAV writer into a new file (the framework's file stream would append to an old one), owning it
// from then on; null if the file cannot be opened or the format refuses the settings. 32 bits are
// floats, as the renderer writes them. JUCE 8 takes the settings as options and deprecates the call
// that takes them one by one, which JUCE 7 alone has.
inline std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int numChannels,
                                                                 int bitsPerSample)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return nullptr;
    juce::WavAudioFormat wav;
#if JUCE_MAJOR_VERSION >= 8
    return wav.createWriterFor (stream, juce::AudioFormatWriterOptions {}
                                            .withSampleRate (sampleRate)
                                            .withNumChannels (numChannels)
                                            .withBitsPerSample (bitsPerSample));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned> (numChannels), bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release();
    return writer;
#endif
}

} // namespace quelvane::testing
