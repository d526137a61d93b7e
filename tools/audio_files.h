#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace quelvane::render
{

// What the renderer reads: the samples, their rate, and the sample format to follow (16, 24, or 32
// for floating point and anything finer or lossy).
struct AudioData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 16;
};

// Most frames a file may hold: the processor counts blocks in int.
constexpr juce::int64 maxAudioFrames = (static_cast<juce::int64> (1) << 31) - 1;

// Reads a whole mono or stereo file at 8 to 768 kHz in any format the sound file library reads
// here (WAV, RF64, AIFF, FLAC, Ogg Vorbis, Opus, MP3). Returns an error naming `file` and its role
// ("input", "sidechain"), or an empty string with `audio` set.
juce::String readAudioStream (std::unique_ptr<juce::InputStream> stream, const juce::File& file, const juce::String& role,
                              AudioData& audio, juce::int64 maxFrames = maxAudioFrames);

// A format the renderer writes, named by the output file's extension.
struct OutputFormat
{
    const char* name; // as --help and messages show it
    const char* extensions; // space-separated, lower case, without the dot
    int major; // the library's major format
    int subtype; // 0: PCM or float by --bits
    bool float32; // whether --bits 32 (floating point) fits
    bool pcm24; // whether --bits 24 fits
};

// The formats this build writes, in --help's order.
const std::vector<OutputFormat>& outputFormats();

// The formats this build reads, for --help ("WAV, RF64, AIFF, ...").
juce::String readableFormatNames();

// The format the file's extension names, if this build writes it.
std::optional<OutputFormat> outputFormatFor (const juce::File& file);

// The sample format written for `bits` (16, 24, 32; 0 follows `inputBits`): the nearest the format
// holds when following the input, none for lossy formats. Empty when `bits` was typed and the format
// cannot hold it.
std::optional<int> bitsWritten (const OutputFormat& format, int bits, int inputBits);

// Writes a sound file through the library to a stream it owns. Every call returns an error text, or
// an empty string on success; after an error the writer writes nothing more.
class AudioFileWriter
{
public:
    AudioFileWriter (std::unique_ptr<juce::OutputStream> stream, const OutputFormat& format, double sampleRate, int channels,
                     int bits, juce::int64 frames);
    ~AudioFileWriter();

    juce::String error() const { return openError; }
    juce::String write (const juce::AudioBuffer<float>& block, int numSamples);
    // Closes the file: the library rewrites its header. Returns the bytes written in all.
    juce::String finish (juce::int64& bytes);

private:
    struct Io;
    std::unique_ptr<Io> io;
    void* file = nullptr;
    int channels = 0;
    bool integer = false;
    bool wavFloat = false;
    juce::String openError;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (AudioFileWriter)
};

} // namespace quelvane::render
