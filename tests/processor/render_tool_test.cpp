#include "tool_process.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    quelvane::testing::ToolRun runTool (const juce::StringArray& args)
    {
        return quelvane::testing::runTool (QUELVANE_RENDER_TOOL, args);
    }

    void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
    {
        file.deleteFile();
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), rate, static_cast<unsigned> (buffer.getNumChannels()), 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }

    struct Wav
    {
        juce::AudioBuffer<float> buffer;
        double rate = 0;
    };

    Wav readWav (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        Wav wav;
        wav.rate = reader->sampleRate;
        wav.buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&wav.buffer, 0, wav.buffer.getNumSamples(), 0, true, true);
        return wav;
    }

    juce::AudioBuffer<float> sine (int channels, int samples, double rate, double hz, float amplitude)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));
        return buffer;
    }

    class RenderTool : public ::testing::Test
    {
    protected:
        juce::TemporaryFile folderName;
        juce::File dir;

        void SetUp() override
        {
            dir = folderName.getFile();
            ASSERT_TRUE (dir.createDirectory());
        }

        void TearDown() override { dir.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    };
} // namespace

TEST_F (RenderTool, RendersInputPlusTailAtTheInputsRateAndChannels)
{
    for (int channels : { 1, 2 })
    {
        const double rate = channels == 1 ? 44100.0 : 48000.0;
        const auto in = file ("in.wav"), out = file ("out.wav");
        writeWav (in, sine (channels, static_cast<int> (rate / 2), rate, 440.0, 0.5f), rate);

        const auto result = runTool ({ "--tail", "0.25", "--block", "100", "--bits", "24", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto wav = readWav (out);
        EXPECT_EQ (wav.rate, rate);
        EXPECT_EQ (wav.buffer.getNumChannels(), channels);
        EXPECT_EQ (wav.buffer.getNumSamples(), static_cast<int> (rate / 2 + rate / 4));
        EXPECT_GT (wav.buffer.getMagnitude (0, static_cast<int> (rate / 2)), 0.1f);
    }
}

TEST_F (RenderTool, MixZeroPassesTheInputAndAutomationLandsBetweenBlocks)
{
    const double rate = 48000.0;
    const auto in = file ("in.wav"), out = file ("out.wav");
    const auto input = sine (2, 96000, rate, 1000.0, 0.5f);
    writeWav (in, input, rate);

    // Fully wet for the first second, then fully dry.
    const auto result = runTool ({ "--param", "mix=1", "--automate", "mix=0@1.0", "--tail", "0", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto wav = readWav (out);
    ASSERT_EQ (wav.buffer.getNumSamples(), 96000);

    auto largestDifference = [&] (int from, int to)
    {
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < to; ++i)
                worst = std::max (worst, std::abs (wav.buffer.getSample (c, i) - input.getSample (c, i)));
        return worst;
    };
    EXPECT_GT (largestDifference (24000, 47000), 0.2f) << "fully wet output should not be the dry input";
    EXPECT_LT (largestDifference (48000 + 4800, 96000), 1e-3f) << "50 ms after the automation point the output is dry";
}

TEST_F (RenderTool, StateSavedByOneRenderIsLoadedByTheNext)
{
    const auto in = file ("in.wav"), out = file ("out.wav"), state = file ("dry.state");
    const auto input = sine (2, 48000, 48000.0, 300.0, 0.5f);
    writeWav (in, input, 48000.0);

    auto result = runTool ({ "--program", "Water Bowl", "--param", "mix=0", "--save-state", state.getFullPathName(),
                             "--tail", "0", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    ASSERT_TRUE (state.existsAsFile());
    out.deleteFile();

    result = runTool ({ "--state", state.getFullPathName(), "--tail", "0", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto wav = readWav (out);
    ASSERT_EQ (wav.buffer.getNumSamples(), 48000);
    // mix 0 came back with the state: the output is the input from the first sample on.
    for (int i = 0; i < 48000; i += 97)
        ASSERT_FLOAT_EQ (wav.buffer.getSample (0, i), input.getSample (0, i)) << i;
}

TEST_F (RenderTool, SidechainAndMidiFilesAreAccepted)
{
    const auto in = file ("in.wav"), sidechain = file ("sc.wav"), midiFile = file ("bend.mid"), out = file ("out.wav");
    writeWav (in, sine (2, 24000, 48000.0, 200.0, 0.5f), 48000.0);
    writeWav (sidechain, sine (1, 12000, 48000.0, 80.0, 0.9f), 48000.0);

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0.0);
    track.addEvent (juce::MidiMessage::controllerEvent (1, 1, 100), 480.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    {
        juce::FileOutputStream stream (midiFile);
        ASSERT_TRUE (midi.writeTo (stream));
    }

    const auto result = runTool ({ "--sidechain", sidechain.getFullPathName(), "--midi", midiFile.getFullPathName(),
                                   "--param", "sc_on=On", "--param", "midi_on=On", "--param", "band1Whoop=0.8",
                                   "--tail", "0.5", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (readWav (out).buffer.getNumSamples(), 48000);

    writeWav (sidechain, sine (1, 100, 44100.0, 80.0, 0.9f), 44100.0);
    const auto mismatch = runTool ({ "--sidechain", sidechain.getFullPathName(), in.getFullPathName(), out.getFullPathName() });
    EXPECT_NE (mismatch.exitCode, 0);
    EXPECT_TRUE (mismatch.output.contains ("sample rate")) << mismatch.output;
}

TEST_F (RenderTool, ErrorsAreClearAndLeaveNothingBehind)
{
    const auto in = file ("in.wav"), out = file ("out.wav"), notWav = file ("text.wav"), badState = file ("bad.state");
    writeWav (in, sine (2, 4800, 48000.0, 440.0, 0.5f), 48000.0);
    notWav.replaceWithText ("this is not audio");
    badState.replaceWithText ("<Quelvane/>");
    const auto readOnly = file ("locked");
    readOnly.createDirectory();
    readOnly.setReadOnly (true);

    struct Case
    {
        juce::StringArray args;
        juce::String message;
        juce::File output;
    };
    const std::vector<Case> cases {
        { { file ("missing.wav").getFullPathName(), out.getFullPathName() }, "not found", out },
        { { notWav.getFullPathName(), out.getFullPathName() }, "not a readable WAV", out },
        { { "--param", "nonsense=1", in.getFullPathName(), out.getFullPathName() }, "unknown parameter \"nonsense\"", out },
        { { "--param", "mix=7", in.getFullPathName(), out.getFullPathName() }, "not valid for \"mix\"", out },
        { { "--automate", "decay=abc@1", in.getFullPathName(), out.getFullPathName() }, "not valid for \"decay\"", out },
        { { "--program", "No Such Plate", in.getFullPathName(), out.getFullPathName() }, "unknown program", out },
        { { "--program", "23", in.getFullPathName(), out.getFullPathName() }, "unknown program", out },
        { { "--state", badState.getFullPathName(), in.getFullPathName(), out.getFullPathName() }, "state file rejected", out },
        { { "--block", "0", in.getFullPathName(), out.getFullPathName() }, "--block", out },
        { { in.getFullPathName() }, "expected INPUT.wav and OUTPUT.wav", out },
    };
    for (const auto& c : cases)
    {
        const auto result = runTool (c.args);
        EXPECT_NE (result.exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (c.output.exists()) << c.args.joinIntoString (" ");
    }

    // Root ignores permissions, so only check the unwritable case where it really is unwritable.
    const auto lockedOut = readOnly.getChildFile ("out.wav");
    if (! readOnly.hasWriteAccess())
    {
        const auto result = runTool ({ in.getFullPathName(), lockedOut.getFullPathName() });
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains ("cannot write")) << result.output;
        EXPECT_EQ (readOnly.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
    const auto intoMissingFolder = runTool ({ in.getFullPathName(), file ("no/such/folder/out.wav").getFullPathName() });
    EXPECT_NE (intoMissingFolder.exitCode, 0);
    EXPECT_TRUE (intoMissingFolder.output.contains ("cannot write")) << intoMissingFolder.output;
    readOnly.setReadOnly (false);
}

TEST_F (RenderTool, HelpDocumentsEveryOption)
{
    const auto result = runTool ({ "--help" });
    EXPECT_EQ (result.exitCode, 0);
    for (auto* option : { "--block", "--tail", "--bits", "--state", "--save-state", "--program", "--param", "--automate", "--sidechain", "--midi" })
        EXPECT_TRUE (result.output.contains (option)) << option;
}

TEST_F (RenderTool, EachMotionChangesTheRenderAndNothingMovesWhenOff)
{
    const auto in = file ("in.wav");
    // A dense input keeps every motion busy: noise bursts over a steady tone.
    juce::AudioBuffer<float> input (2, 48000);
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (i)) + ((i / 4800) % 2 == 0 ? 0.3f * (random.nextFloat() - 0.5f) : 0.0f));
    writeWav (in, input, 48000.0);

    auto render = [&] (const juce::String& name, const juce::StringArray& params)
    {
        juce::StringArray args { "--param", "mix=1", "--tail", "1" };
        for (const auto& p : params)
            args.addArray ({ "--param", p });
        const auto out = file (name + ".wav");
        args.addArray ({ in.getFullPathName(), out.getFullPathName() });
        const auto result = runTool (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readWav (out).buffer;
    };
    auto relativeDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        double diff = 0, level = 0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                diff += std::pow (a.getSample (c, i) - b.getSample (c, i), 2.0);
                level += std::pow (a.getSample (c, i), 2.0);
            }
        return std::sqrt (diff / std::max (level, 1e-30));
    };

    const auto plain = render ("plain", {});
    // Rates alone move nothing while every motion's amount is 0.
    const auto ratesOnly = render ("rates-only", { "sloshRate=3", "orbitRate=5" });
    EXPECT_EQ (relativeDifference (plain, ratesOnly), 0.0);

    const char* motions[] = { "Water", "Orbit", "Whoop", "Drift" };
    for (auto* motion : motions)
    {
        juce::StringArray on;
        for (int band = 1; band <= 4; ++band)
            on.add ("band" + juce::String (band) + motion + "=1");
        const auto moved = render (motion, on);
        EXPECT_GT (relativeDifference (plain, moved), 0.05) << motion << " on should change the sound";
    }
}
