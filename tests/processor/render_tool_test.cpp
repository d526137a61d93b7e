/*
 * Runs the render tool as a separate process through its command line and checks what it writes
 * and reports: lengths, rates, bit depths and formats, exit statuses with their messages, state
 * and preset round trips, ending on a signal, and piping through standard input and output. Each
 * test works in a folder the RenderTool fixture creates and deletes. Inputs come from sine or
 * click written with writeWav. runTool returns the exit code and the captured output. Results are
 * read back with readWav or parametersInState, or with sox and Python's soundfile as independent
 * readers. startTool is used only where a render must be signalled while it runs.
 */
#include "processor_test_support.h"
#include "tool_process.h"
#include "wav_file_writer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment is passed on to posix_spawn in startTool, so the child sees the same
// environment as the test.
extern char** environ;

namespace
{
quelvane::testing::ToolRun runTool (const juce::StringArray& args)
{
    // Runs the tool at QUELVANE_RENDER_TOOL and waits for it to finish.
    return quelvane::testing::runTool (QUELVANE_RENDER_TOOL, args);
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 32)
{
    // These are ASSERTs inside a void helper, so a failure ends only this helper. The calling test
    // goes on, and then fails when it reads the missing file.
    const auto writer = quelvane::testing::createWavWriter (file, rate, buffer.getNumChannels(), bits);
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

struct Wav
{
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    int bits = 0;
    bool isFloat = false;
};

Wav readWav (const juce::File& file)
{
    // The reader takes ownership of the stream because its second argument is true.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    // A file that is not a readable WAV gives a default Wav: rate 0 and an empty buffer. The size
    // checks in the tests then fail instead of crashing.
    if (reader == nullptr)
        return {};
    Wav wav;
    wav.rate = reader->sampleRate;
    wav.bits = static_cast<int> (reader->bitsPerSample);
    wav.isFloat = reader->usesFloatingPointData;
    wav.buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    // Reads every frame from the start into the buffer, which was sized from the header.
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

// Every entry under a folder with what it holds, to show that nothing on disk changed.
std::map<juce::String, juce::String> snapshotOf (const juce::File& folder)
{
    // The map is keyed by relative path and sorted, so two snapshots compare equal exactly when
    // the same entries hold the same contents. File contents are stored as base64 text.
    std::map<juce::String, juce::String> entries;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        const auto key = entry.getRelativePathFrom (folder);
        // Links are checked before folders, and the search does not follow links. A link is
        // therefore recorded by its target, and nothing is read through it.
        if (entry.isSymbolicLink())
            entries[key] = "link to " + entry.getLinkedTarget().getFullPathName();
        else if (entry.isDirectory())
            entries[key] = "folder";
        else
        {
            juce::MemoryBlock data;
            entry.loadFileAsData (data);
            entries[key] = data.toBase64Encoding();
        }
    }
    return entries;
}

juce::StringArray namesIn (const std::map<juce::String, juce::String>& snapshot)
{
    juce::StringArray names;
    for (const auto& [name, contents] : snapshot)
        names.add (name);
    return names;
}

// The columns of a --list-params line: two or more spaces apart.
juce::StringArray columnsOf (const juce::String& line)
{
    // Runs of two or more spaces split the columns, and single spaces stay inside one. For
    // example, "a  b c   d" gives "a", "b c" and "d". After each column the rest is cut at the gap
    // and its leading spaces are trimmed.
    juce::StringArray columns;
    for (auto rest = line.trim(); rest.isNotEmpty();)
    {
        const int gap = rest.indexOf ("  ");
        columns.add (gap < 0 ? rest : rest.substring (0, gap));
        rest = gap < 0 ? juce::String() : rest.substring (gap).trimStart();
    }
    return columns;
}

std::map<juce::String, float> parametersInState (const juce::File& stateFile)
{
    juce::MemoryBlock block;
    stateFile.loadFileAsData (block);
    std::map<juce::String, float> values;
    // A file that is missing or not a binary XML state gives an empty map. A test's count or at
    // check then fails.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = static_cast<float> (param->getDoubleAttribute ("value"));
    return values;
}

// Started without waiting, so a test can signal it in the middle of a render.
pid_t startTool (const juce::StringArray& args)
{
    // words owns the strings, and argv points into them, so words must stay alive until
    // posix_spawn has returned.
    std::vector<std::string> words { QUELVANE_RENDER_TOOL };
    for (const auto& arg : args)
        words.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Both outputs go to /dev/null. Nothing reads a pipe from the tool, so it can never block on a
    // full one.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A test runner may ignore these signals, and the tool keeps a signal its caller ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    // With POSIX_SPAWN_SETSIGDEF these three signals start at their default action in the child,
    // even when the test runner ignores them.
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&defaults, signalNumber);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // Returns -1 when the spawn fails. Callers check that the pid is above 0 before signalling it.
    if (posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    return pid;
}

class RenderTool : public ::testing::Test
{
protected:
    // The temporary file's unique, unused path is taken as the test folder's name. The folder is
    // created in SetUp.
    juce::TemporaryFile folderName;
    juce::File dir;

    void SetUp() override
    {
        dir = folderName.getFile();
        ASSERT_TRUE (dir.createDirectory());
    }

    // Removes the folder with everything the tool wrote, so file names can be reused from test to
    // test.
    void TearDown() override { dir.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
};
} // namespace

TEST_F (RenderTool, RendersInputPlusTailAtTheInputsRateAndChannels)
{
    for (int channels : { 1, 2 })
    {
        // Mono runs at 44100 Hz and stereo at 48000 Hz, so the output has to follow the input's
        // own rate and channel count.
        const double rate = channels == 1 ? 44100.0 : 48000.0;
        const auto in = file ("in.wav"), out = file ("out.wav");
        writeWav (in, sine (channels, static_cast<int> (rate / 2), rate, 440.0, 0.5f), rate);

        // Input of half a second plus a 0.25 s tail. At 44100 Hz that is 22050 + 11025 = 33075
        // frames.
        const auto result = runTool ({ "--tail", "0.25", "--block", "100", "--bits", "24", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto wav = readWav (out);
        EXPECT_EQ (wav.rate, rate);
        EXPECT_EQ (wav.buffer.getNumChannels(), channels);
        EXPECT_EQ (wav.buffer.getNumSamples(), static_cast<int> (rate / 2 + rate / 4));
        // The two-argument getMagnitude takes the peak over all channels in the first half second.
        // There the output must still carry the sine.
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

    auto largestDifference = [&] (int from, int to) {
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < to; ++i)
                worst = std::max (worst, std::abs (wav.buffer.getSample (c, i) - input.getSample (c, i)));
        return worst;
    };
    // Samples 24000 to 47000 lie well before the switch, where the output should be wet.
    EXPECT_GT (largestDifference (24000, 47000), 0.2f) << "fully wet output should not be the dry input";
    // Checking starts 4800 samples (50 ms) after the point, which leaves the change time to
    // settle.
    EXPECT_LT (largestDifference (48000 + 4800, 96000), 1e-3f) << "50 ms after the automation point the output is dry";
}

TEST_F (RenderTool, StateSavedByOneRenderIsLoadedByTheNext)
{
    const auto in = file ("in.wav"), out = file ("out.wav"), state = file ("dry.state");
    const auto input = sine (2, 48000, 48000.0, 300.0, 0.5f);
    writeWav (in, input, 48000.0);

    // The first render loads a program and then sets mix=0, saving state as it goes. The second
    // run takes its settings only from that state file.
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
    // The sidechain is mono and half as long as the input, and it is still accepted. The output is
    // 24000 input frames plus a 0.5 s tail of 24000, making 48000.
    writeWav (sidechain, sine (1, 12000, 48000.0, 80.0, 0.9f), 48000.0);

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0.0);
    // At 960 ticks per quarter note, tick 480 puts the mod-wheel change half a quarter note after
    // the bend.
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

    // A sidechain at a different sample rate fails with status 1, and the message names the rate.
    writeWav (sidechain, sine (1, 100, 44100.0, 80.0, 0.9f), 44100.0);
    const auto mismatch = runTool ({ "--sidechain", sidechain.getFullPathName(), in.getFullPathName(), out.getFullPathName() });
    EXPECT_EQ (mismatch.exitCode, 1);
    EXPECT_TRUE (mismatch.output.contains ("sample rate")) << mismatch.output;
}

TEST_F (RenderTool, EveryMistakeGetsItsStatusAMessageNamingItAndChangesNothing)
{
    const auto in = file ("in.wav"), out = file ("out.wav"), sc = file ("sc.wav");
    writeWav (in, sine (2, 4800, 48000.0, 440.0, 0.5f), 48000.0);
    writeWav (sc, sine (1, 4800, 48000.0, 80.0, 0.5f), 48000.0);
    const auto notWav = file ("text.wav"), badState = file ("bad.state"), notMidi = file ("text.mid");
    notWav.replaceWithText ("this is not audio");
    badState.replaceWithText ("<Quelvane/>");
    notMidi.replaceWithText ("this is not MIDI");

    juce::MemoryBlock wavBytes;
    in.loadFileAsData (wavBytes);
    const auto truncated = file ("truncated.wav"), truncatedSidechain = file ("truncated-sc.wav");
    // Half the bytes of a valid WAV. Its header still claims the full length.
    truncated.replaceWithData (wavBytes.getData(), wavBytes.getSize() / 2);
    truncatedSidechain.replaceWithData (wavBytes.getData(), wavBytes.getSize() / 2);
    // AIFF counts its chunks in big-endian bytes: the data cut short, and a chunk longer than the file.
    const auto aiff = file ("in.aiff"), truncatedAiff = file ("truncated.aiff"), longChunkAiff = file ("long-chunk.aiff");
    // sox converts the test WAV into a 16-bit AIFF to cut from. The source AIFF is deleted after
    // use, so only the broken copies remain.
    ASSERT_EQ (quelvane::testing::runTool ("sox", { in.getFullPathName(), "-b", "16", aiff.getFullPathName() }).exitCode, 0);
    juce::MemoryBlock aiffBytes;
    aiff.loadFileAsData (aiffBytes);
    truncatedAiff.replaceWithData (aiffBytes.getData(), aiffBytes.getSize() / 2);
    aiffBytes.append ("ANNO\x7f\0\0\0note", 12);
    longChunkAiff.replaceWithData (aiffBytes.getData(), aiffBytes.getSize());
    aiff.deleteFile();
    const auto threeChannels = file ("three.wav");
    writeWav (threeChannels, sine (3, 480, 48000.0, 440.0, 0.5f), 48000.0);

    // An empty folder, a folder with a file in it, and a folder to step back out of with "..", all
    // used as output paths below.
    const auto emptyFolder = file ("empty-folder"), fullFolder = file ("full-folder"), sub = file ("sub");
    emptyFolder.createDirectory();
    fullFolder.getChildFile ("keep.txt").create();
    sub.createDirectory();
    const auto link = file ("link.wav"), hardLink = file ("hard.wav");
    // A symbolic link and a hard link to the input. The tool must see that these name the input
    // file even though the path differs.
    ASSERT_TRUE (in.createSymbolicLink (link, true));
    ASSERT_EQ (::link (in.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);

    const auto presets = file ("presets");
    // The preset folder sits at this fixed path under --presets-dir. It holds one preset to
    // collide with when saving and one that cannot be loaded.
    const auto presetFolder = presets.getChildFile ("VexoAudio/Quelvane/Presets");
    presetFolder.createDirectory();
    presetFolder.getChildFile ("Kept.vexopreset").replaceWithText ("<VexoPreset/>");
    presetFolder.getChildFile ("Broken.vexopreset").replaceWithText ("not a preset");

    const auto i = in.getFullPathName(), o = out.getFullPathName();
    const auto missing = file ("missing.wav").getFullPathName();
    // 2 is for what was typed and 1 for files that cannot be read or written. The help text
    // checked in HelpDocumentsEveryOptionAndStatus states the same.
    constexpr int usage = 2, failed = 1;
    struct Case
    {
        juce::StringArray args;
        int status;
        juce::StringArray says;
    };
    const std::vector<Case> cases {
        // What was typed
        { { "--nope", i, o }, usage, { "unknown option --nope" } },
        { { i, o, "--block" }, usage, { "--block needs a value" } },
        { { "--block", "0", i, o }, usage, { "--block" } },
        { { "--tail", "5 sec", i, o }, usage, { "--tail", "\"5 sec\"" } },
        { { "--tail", "-1", i, o }, usage, { "--tail -1: time must be 0 or more" } },
        { { "--tail=-0.5s", i, o }, usage, { "time must be 0 or more" } },
        { { "--automate", "mix=0@-0.5", i, o }, usage, { "--automate mix=0@-0.5: time must be 0 or more" } },
        { { "--param", "decay=4Hz", i, o }, usage, { "not valid for \"decay\"", "0.2 to 12 s" } },
        { { "--param", "predelay=20 Hz", i, o }, usage, { "not valid for \"predelay\"" } },
        { { "--param", "xover1=1M", i, o }, usage, { "not valid for \"xover1\"" } },
        { { "-x", i, o }, usage, { "unknown option -x" } },
        { { "--block=", i, o }, usage, { "--block" } },
        { { i, file ("out.xyz").getFullPathName() }, usage, { "cannot tell the output format from \"out.xyz\"" } },
        { { "--bits", "8", i, o }, usage, { "--bits" } },
        { { i }, usage, { "expected INPUT and OUTPUT" } },
        { { "--list-params", i }, usage, { "take no files" } },
        { { "--param", "nonsense=1", i, o }, usage, { "unknown parameter \"nonsense\"", "--list-params" } },
        { { "--param", "Mix=0.5", i, o }, usage, { "did you mean \"mix\"" } },
        { { "--param", "mix=7", i, o }, usage, { "not valid for \"mix\"", "0 to 1" } },
        { { "--param", "mix=0.5x", i, o }, usage, { "not valid for \"mix\"" } },
        { { "--param", "sc_on=Maybe", i, o }, usage, { "not valid for \"sc_on\"", "Off, On" } },
        { { "--param", "plates=0", i, o }, usage, { "not valid for \"plates\" (1, 2, 3, 4)" } },
        { { "--param", "predelay=-0.001", i, o }, usage, { "not valid for \"predelay\"", "0 to 250 ms" } },
        { { "--automate", "decay=abc@1", i, o }, usage, { "not valid for \"decay\"" } },
        { { "--automate", "decay=2@soon", i, o }, usage, { "--automate needs ID=VALUE@SECONDS" } },
        { { "--program", "No Such Plate", i, o }, usage, { "unknown program \"No Such Plate\"", "--list-programs" } },
        { { "--program", "23", i, o }, usage, { "unknown program \"23\"" } },
        { { "--preset", "..", i, o }, usage, { "not a valid preset name" } },
        { { "--preset", "Missing", "--presets-dir", presets.getFullPathName(), i, o }, usage, { "no user preset named \"Missing\"", presetFolder.getFullPathName() } },
        { { "--save-preset", "Kept", "--presets-dir", presets.getFullPathName(), i, o }, usage, { "\"Kept\" already exists", "--overwrite-preset" } },
        // A typed mistake is reported before any file is looked at.
        { { "--param", "nonsense=1", missing, o }, usage, { "unknown parameter" } },
        { { i, i }, usage, { "the output is the input file", i } },
        { { i, dir.getFullPathName() + "/./in.wav" }, usage, { "the output is the input file" } },
        { { i, sub.getFullPathName() + "/../in.wav" }, usage, { "the output is the input file" } },
        { { i, link.getFullPathName() }, usage, { "the output is the input file" } },
        { { link.getFullPathName(), i }, usage, { "the output is the input file" } },
        { { i, hardLink.getFullPathName() }, usage, { "the output is the input file" } },
        { { "--sidechain", sc.getFullPathName(), i, sc.getFullPathName() }, usage, { "the output is the sidechain file" } },
        { { "--save-state", i, i, o }, usage, { "--save-state would overwrite the input file" } },
        { { i, file ("out.wav.part").getFullPathName() }, usage, { "cannot tell the output format from \"out.wav.part\"", ".wav, .rf64" } },
        { { i, file ("out").getFullPathName() }, usage, { "cannot tell the output format" } },
        { { "--bits", "32", i, file ("out.flac").getFullPathName() }, usage, { "FLAC output cannot hold --bits 32" } },
        { { "--bits", "16", i, file ("out.ogg").getFullPathName() }, usage, { "Ogg Vorbis output takes no --bits" } },
        // Files that cannot be read or written
        { { missing, o }, failed, { "input file not found", missing } },
        { { notWav.getFullPathName(), o }, failed, { "not a readable WAV", notWav.getFullPathName() } },
        { { truncated.getFullPathName(), o }, failed, { "shorter than its header says", truncated.getFullPathName() } },
        { { truncatedAiff.getFullPathName(), o }, failed, { "shorter than its header says", truncatedAiff.getFullPathName() } },
        { { longChunkAiff.getFullPathName(), o }, failed, { "a chunk is longer than the file", longChunkAiff.getFullPathName() } },
        { { "--sidechain", truncatedSidechain.getFullPathName(), i, o }, failed, { "sidechain file is shorter", truncatedSidechain.getFullPathName() } },
        { { threeChannels.getFullPathName(), o }, failed, { "mono or stereo", threeChannels.getFullPathName() } },
        { { "--state", badState.getFullPathName(), i, o }, failed, { "state file rejected", badState.getFullPathName() } },
        { { "--midi", notMidi.getFullPathName(), i, o }, failed, { "not a standard MIDI file", notMidi.getFullPathName() } },
        { { "--preset", "Broken", "--presets-dir", presets.getFullPathName(), i, o }, failed, { "cannot load preset \"Broken\"", presetFolder.getChildFile ("Broken.vexopreset").getFullPathName() } },
        { { i, emptyFolder.getFullPathName() }, failed, { "is a folder", emptyFolder.getFullPathName() } },
        { { i, fullFolder.getFullPathName() }, failed, { "is a folder" } },
        { { "--save-state", emptyFolder.getFullPathName(), i, o }, failed, { "cannot write state file", "is a folder" } },
        { { i, file ("no/such/folder/out.wav").getFullPathName() }, failed, { "cannot write", "no such folder" } },
        { { i, dir.getFullPathName() + "/gone/../out.wav" }, failed, { "does not exist" } },
    };
    // Each case snapshots the folder before and after the run. A refused or failed run must leave
    // no output, working file or state file behind, and must change nothing already there.
    for (const auto& c : cases)
    {
        const auto before = snapshotOf (dir);
        const auto result = runTool (c.args);
        const auto command = c.args.joinIntoString (" ");
        EXPECT_EQ (result.exitCode, c.status) << command << "\n"
                                              << result.output;
        for (const auto& part : c.says)
            EXPECT_TRUE (result.output.contains (part)) << command << "\nshould say: " << part << "\nsaid: " << result.output;
        const auto after = snapshotOf (dir);
        EXPECT_TRUE (before == after) << command << "\nbefore: " << namesIn (before).joinIntoString (", ")
                                      << "\nafter: " << namesIn (after).joinIntoString (", ");
    }

    // Root ignores permissions, so only check the unwritable case where it really is unwritable.
    const auto readOnly = file ("locked");
    // The output folder is made read-only. The case runs only where the test really cannot write
    // there, because a root user can.
    readOnly.createDirectory();
    readOnly.setReadOnly (true);
    if (! readOnly.hasWriteAccess())
    {
        const auto state = file ("kept.state");
        const auto result = runTool ({ "--save-state", state.getFullPathName(), i, readOnly.getChildFile ("out.wav").getFullPathName() });
        EXPECT_EQ (result.exitCode, failed);
        EXPECT_TRUE (result.output.contains ("cannot write output file")) << result.output;
        EXPECT_EQ (readOnly.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        // The output is checked before the state is saved, so an unwritable output also means no
        // state file.
        EXPECT_FALSE (state.exists()) << "an output that cannot be written stops the run before the state is saved";
    }
    // Write access is restored so TearDown can delete the folder.
    readOnly.setReadOnly (false);
}

TEST_F (RenderTool, HelpDocumentsEveryOptionAndStatus)
{
    const auto result = runTool ({ "--help" });
    EXPECT_EQ (result.exitCode, 0);
    // Every option, both forms of value, the quiet-end rule, the automatic switches, the unit
    // examples and each exit status must appear in the help text.
    for (auto* text : { "--block", "--tail", "--bits", "--state", "--save-state", "--program", "--param", "--automate", "--sidechain",
                        "--midi", "--preset", "--save-preset", "--overwrite-preset", "--presets-dir", "--list-params", "--list-programs",
                        "--version", "--option=VALUE", "standard input", "standard output", "below -100 dBFS for 100 ms",
                        "switches sc_on on", "switches midi_on on", "\"decay=4s\"", "\"mix=35%\"",
                        "1 when a file cannot be read or written", "2 when something typed is wrong", "130 for Ctrl-C" })
        EXPECT_TRUE (result.output.contains (text)) << text;

    const auto version = runTool ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The whole --version output is the tool name and QUELVANE_VERSION_STRING, and nothing more.
    EXPECT_EQ (version.output.trim(), juce::String ("quelvane-render ") + QUELVANE_VERSION_STRING);
}

TEST_F (RenderTool, ListsShowEveryParameterInHostOrderAndEveryProgram)
{
    // This processor gives the host order and the parameter details that the listing is checked
    // against.
    quelvane::QuelvaneProcessor processor;
    const auto params = runTool ({ "--list-params" });
    ASSERT_EQ (params.exitCode, 0) << params.output;
    const auto lines = juce::StringArray::fromLines (params.output.trimEnd());
    const auto& hostOrder = processor.getParameters();
    ASSERT_EQ (lines.size(), hostOrder.size());
    // The parameter count is fixed at 99. Adding or removing a parameter has to update this
    // number.
    ASSERT_EQ (lines.size(), 99);

    for (int n = 0; n < hostOrder.size(); ++n)
    {
        // Every listed parameter is taken to be a RangedAudioParameter. The four columns are the
        // ID, the name cut to 100 characters, the range and the default.
        auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (hostOrder[n]);
        const auto columns = columnsOf (lines[n]);
        ASSERT_EQ (columns.size(), 4) << lines[n];
        EXPECT_EQ (columns[0], parameter.getParameterID());
        EXPECT_EQ (columns[1], parameter.getName (100));

        const auto unit = parameter.getLabel();
        const float defaultPlain = parameter.convertFrom0to1 (parameter.getDefaultValue());
        // For a choice, the range column lists every choice and the default column names one. The
        // plain default is rounded to an index into the choices.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            EXPECT_EQ (columns[2], choice->choices.joinIntoString (", "));
            EXPECT_EQ (columns[3], "default " + choice->choices[juce::roundToInt (defaultPlain)]);
            continue;
        }
        if (unit.isNotEmpty())
        {
            // A unit, where there is one, ends both the range and the default columns after a
            // space.
            EXPECT_TRUE (columns[2].endsWith (" " + unit)) << lines[n];
            EXPECT_TRUE (columns[3].endsWith (" " + unit)) << lines[n];
        }
        // The number is taken between "default " and the next space. It must match within one
        // interval, which means exactly where the interval is 0. It may have no more than six
        // characters, which keeps out values like 0.3499999.
        const auto shownDefault = columns[3].fromFirstOccurrenceOf ("default ", false, false).upToFirstOccurrenceOf (" ", false, false);
        EXPECT_NEAR (shownDefault.getDoubleValue(), defaultPlain, parameter.getNormalisableRange().interval) << lines[n];
        EXPECT_LE (shownDefault.length(), 6) << "no float noise in a default: " << lines[n];
    }

    const auto programs = runTool ({ "--list-programs" });
    ASSERT_EQ (programs.exitCode, 0) << programs.output;
    const auto programLines = juce::StringArray::fromLines (programs.output.trimEnd());
    ASSERT_EQ (programLines.size(), processor.getNumPrograms());
    for (int n = 0; n < processor.getNumPrograms(); ++n)
        EXPECT_EQ (columnsOf (programLines[n]), juce::StringArray (juce::String (n), processor.getProgramName (n)));
}

TEST_F (RenderTool, EveryParametersListedEndsAreAcceptedAsTypedAndValuesBeyondRefused)
{
    const auto in = file ("in.wav");
    writeWav (in, sine (1, 480, 48000.0, 440.0, 0.25f), 48000.0);

    quelvane::QuelvaneProcessor processor;
    const auto listed = juce::StringArray::fromLines (runTool ({ "--list-params" }).output.trimEnd());
    ASSERT_EQ (listed.size(), processor.getParameters().size());

    struct End
    {
        juce::String id, typed, beyond;
        float expected, tolerance;
    };
    std::vector<End> lows, highs;
    for (int n = 0; n < listed.size(); ++n)
    {
        auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[n]);
        const auto id = parameter.getParameterID();
        const auto& range = parameter.getNormalisableRange();
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            // For plates the choices are "1"–"4" and last is 3. "4" is already a choice's text, so
            // the value beyond the end becomes "5", and "4" would be accepted.
            const int last = choice->choices.size() - 1;
            // Past the last index; for "plates" that index is also a choice's text, so one further.
            const auto pastLast = choice->choices.contains (juce::String (last + 1)) ? juce::String (last + 2) : juce::String (last + 1);
            // A choice's low end is typed by its first choice's text and expected back as index 0.
            // "-1" lies beyond it.
            lows.push_back ({ id, choice->choices[0], "-1", 0.0f, 0.0f });
            highs.push_back ({ id, choice->choices[last], pastLast, static_cast<float> (last), 0.0f });
            continue;
        }
        // The ends exactly as --list-params shows them.
        const auto shown = columnsOf (listed[n])[2];
        // From a range column such as "0.2 to 12 s", low is "0.2" and high is "12", the unit
        // dropped.
        const auto low = shown.upToFirstOccurrenceOf (" to ", false, false);
        const auto high = shown.fromFirstOccurrenceOf (" to ", false, false).upToFirstOccurrenceOf (" ", false, false);
        // The printed ends must read back as exactly the range's float ends, so typing what the
        // list shows reaches the end itself.
        EXPECT_EQ (static_cast<float> (low.getDoubleValue()), range.start) << listed[n];
        EXPECT_EQ (static_cast<float> (high.getDoubleValue()), range.end) << listed[n];
        // Beyond by a step the parameter can tell apart from its end.
        const double step = std::max (static_cast<double> (range.interval), std::abs (range.end) * 1.0e-6);
        const float tolerance = std::abs (range.end) * 1.0e-6f;
        lows.push_back ({ id, low, juce::String (low.getDoubleValue() - step, 6), low.getFloatValue(), tolerance });
        highs.push_back ({ id, high, juce::String (high.getDoubleValue() + step, 6), high.getFloatValue(), tolerance });
    }

    // All the lows go into one render and all the highs into another. Each value is then read back
    // from that render's saved state.
    for (const auto* ends : { &lows, &highs })
    {
        const auto state = file ("ends.state");
        juce::StringArray args { "--tail", "0", "--save-state", state.getFullPathName() };
        for (const auto& end : *ends)
            args.addArray ({ "--param", end.id + "=" + end.typed });
        args.addArray ({ in.getFullPathName(), file ("out.wav").getFullPathName() });
        const auto result = runTool (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto stored = parametersInState (state);
        for (const auto& end : *ends)
        {
            ASSERT_EQ (stored.count (end.id), 1u) << end.id;
            EXPECT_NEAR (stored.at (end.id), end.expected, end.tolerance) << end.id << "=" << end.typed;
        }
    }

    // Each value beyond an end is typed alone, and each must be refused with status 2, naming its
    // parameter.
    for (const auto* ends : { &lows, &highs })
        for (const auto& end : *ends)
        {
            const auto setting = end.id + "=" + end.beyond;
            const auto result = runTool ({ "--param", setting, in.getFullPathName(), file ("refused.wav").getFullPathName() });
            EXPECT_EQ (result.exitCode, 2) << setting << ": " << result.output;
            EXPECT_TRUE (result.output.contains ("not valid for \"" + end.id + "\"")) << setting << ": " << result.output;
        }
    // No refused run got as far as writing its output.
    EXPECT_FALSE (file ("refused.wav").exists());
}

TEST_F (RenderTool, OutputFormatFollowsTheInputAndOtherToolsReadItWithoutWarnings)
{
    using quelvane::testing::runTool;
    // The external readers are required, so a missing tool fails the test instead of skipping it.
    ASSERT_EQ (runTool ("sox", { "--version" }).exitCode, 0) << "sox is missing: scripts/install-deps.sh installs it";
    const auto soundfile = runTool ("/usr/bin/python3", { "-c", "import soundfile" }); // Debian's, which the install script gives soundfile
    ASSERT_EQ (soundfile.exitCode, 0) << "Python's soundfile is missing: scripts/install-deps.sh installs it\n"
                                      << soundfile.output;

    struct Case
    {
        int inputBits;
        int channels;
        juce::String bitsOption; // empty: follow the input
        int bits;
        const char* soxEncoding;
        const char* subtype;
    };
    // With no --bits, the output keeps the input's depth: 32-bit input is written as float, and
    // 8-bit input is raised to 16-bit integer.
    const Case cases[] = {
        { 16, 2, {}, 16, "16-bit Signed Integer PCM", "PCM_16" },
        { 24, 1, {}, 24, "24-bit Signed Integer PCM", "PCM_24" }, // an odd data size: padded
        { 32, 2, {}, 32, "32-bit Floating Point PCM", "FLOAT" },
        { 32, 1, {}, 32, "32-bit Floating Point PCM", "FLOAT" },
        { 8, 1, {}, 16, "16-bit Signed Integer PCM", "PCM_16" },
        { 16, 1, "32", 32, "32-bit Floating Point PCM", "FLOAT" },
        { 32, 2, "24", 24, "24-bit Signed Integer PCM", "PCM_24" },
        { 24, 2, "16", 16, "16-bit Signed Integer PCM", "PCM_16" },
    };
    const double rate = 44100.0;
    // A tail of 0.01 s at 44100 Hz is 441 frames, so every output should hold 4411 + 441 frames.
    constexpr int inputFrames = 4411, tailFrames = 441;
    for (const auto& c : cases)
    {
        const auto label = juce::String (c.inputBits) + "-bit " + juce::String (c.channels) + " ch, --bits " + (c.bitsOption.isEmpty() ? "unset" : c.bitsOption);
        const auto in = file ("in.wav"), out = file ("out.wav");
        out.deleteFile();
        writeWav (in, sine (c.channels, inputFrames, rate, 330.0, 0.25f), rate, c.inputBits);
        juce::StringArray args { "--tail", "0.01" };
        if (c.bitsOption.isNotEmpty())
            args.addArray ({ "--bits", c.bitsOption });
        args.addArray ({ in.getFullPathName(), out.getFullPathName() });
        const auto result = runTool (QUELVANE_RENDER_TOOL, args);
        ASSERT_EQ (result.exitCode, 0) << label << ": " << result.output;

        const auto wav = readWav (out);
        EXPECT_EQ (wav.bits, c.bits) << label;
        EXPECT_EQ (wav.isFloat, c.bits == 32) << label;
        EXPECT_EQ (wav.buffer.getNumSamples(), inputFrames + tailFrames) << label;
        EXPECT_EQ (wav.buffer.getNumChannels(), c.channels) << label;

        // sox --i must name the expected encoding. Decoding the whole file to the null output must
        // succeed. Neither may print anything containing "warn".
        const auto info = runTool ("sox", { "--i", out.getFullPathName() });
        EXPECT_EQ (info.exitCode, 0) << label;
        EXPECT_TRUE (info.output.contains (c.soxEncoding)) << label << ": " << info.output;
        const auto fullRead = runTool ("sox", { out.getFullPathName(), "-n" });
        EXPECT_EQ (fullRead.exitCode, 0) << label;
        EXPECT_FALSE (info.output.containsIgnoreCase ("warn") || fullRead.output.containsIgnoreCase ("warn"))
            << label << ": " << info.output << fullRead.output;

        // Read without numpy, which the install script leaves out.
        const auto python = runTool ("/usr/bin/python3", { "-W", "error", "-c",
                                                           "import array, sys, soundfile\n"
                                                           "with soundfile.SoundFile(sys.argv[1]) as f:\n"
                                                           "    data = array.array('d', bytes(f.buffer_read(dtype='float64')))\n"
                                                           "    print(f.samplerate, len(data) // f.channels, f.channels, f.subtype, max(map(abs, data)))",
                                                           out.getFullPathName() });
        ASSERT_EQ (python.exitCode, 0) << label << ": " << python.output;
        const auto seen = juce::StringArray::fromTokens (python.output.trim(), " ", {});
        ASSERT_EQ (seen.size(), 5) << label << ": " << python.output;
        // The first four fields are compared as one string. The peak is compared with the peak of
        // this test's own read of the file.
        EXPECT_EQ (seen.joinIntoString (" ", 0, 4),
                   juce::String (static_cast<int> (rate)) + " " + juce::String (inputFrames + tailFrames) + " " + juce::String (c.channels) + " " + c.subtype)
            << label;
        // The two-argument getMagnitude is the peak over all channels and samples, which matches
        // Python's maximum over the interleaved data.
        EXPECT_NEAR (seen[4].getDoubleValue(), wav.buffer.getMagnitude (0, wav.buffer.getNumSamples()), 1.0e-6) << label;
    }
}

TEST_F (RenderTool, AnInterruptRemovesTheUnfinishedFileAndEndsByTheSignal)
{
    const auto in = file ("in.wav");
    writeWav (in, sine (2, 48000, 48000.0, 440.0, 0.25f), 48000.0);

    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        // Ten minutes of tail: far longer than the wait for the file to appear.
        const pid_t pid = startTool ({ "--tail", "600", in.getFullPathName(), file ("out.wav").getFullPathName() });
        ASSERT_GT (pid, 0);

        // One 60-second deadline covers both waiting for the file and waiting for the process to
        // end.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        bool writing = false;
        while (! writing && std::chrono::steady_clock::now() < giveUp)
        {
            // in.wav is the only file at first, so a second file means the tool has started
            // writing beside the output.
            writing = dir.getNumberOfChildFiles (juce::File::findFiles) > 1;
            if (! writing)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        EXPECT_TRUE (writing) << "no file appeared beside the output";
        ::kill (pid, signalNumber);

        int status = 0;
        pid_t ended = 0;
        // The loop polls without blocking until the child ends or the deadline passes. A render
        // that is still running is killed and reaped, so no process outlives the test.
        while ((ended = ::waitpid (pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        if (ended == 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            FAIL() << "signal " << signalNumber << " did not end the render";
        }
        // The tool must end by the same signal it received, rather than exiting with a status.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << "signal " << signalNumber << ", status " << status;
        // Only the input is left: neither the working file nor a partial output.
        EXPECT_EQ (dir.findChildFiles (juce::File::findFilesAndDirectories, false), juce::Array<juce::File> { in })
            << "signal " << signalNumber;
    }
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

    auto render = [&] (const juce::String& name, const juce::StringArray& params) {
        juce::StringArray args { "--param", "mix=1", "--tail", "1" };
        for (const auto& p : params)
            args.addArray ({ "--param", p });
        const auto out = file (name + ".wav");
        args.addArray ({ in.getFullPathName(), out.getFullPathName() });
        const auto result = runTool (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readWav (out).buffer;
    };
    auto relativeDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        double diff = 0, level = 0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                diff += std::pow (a.getSample (c, i) - b.getSample (c, i), 2.0);
                level += std::pow (a.getSample (c, i), 2.0);
            }
        // This is the RMS of the difference relative to the RMS of a. The 1e-30 floor avoids
        // dividing by zero when a is silent.
        return std::sqrt (diff / std::max (level, 1e-30));
    };

    const auto plain = render ("plain", {});
    // Rates alone move nothing while every motion's amount is 0.
    const auto ratesOnly = render ("rates-only", { "sloshRate=3", "orbitRate=5" });
    // Exactly 0 means every sample is equal. Rates alone must leave the render identical while
    // every amount is 0.
    EXPECT_EQ (relativeDifference (plain, ratesOnly), 0.0);

    const char* motions[] = { "Water", "Orbit", "Whoop", "Drift" };
    for (auto* motion : motions)
    {
        juce::StringArray on;
        // The motion is set to its full amount in all four bands. The render must then differ from
        // plain by more than 5%.
        for (int band = 1; band <= 4; ++band)
            on.add ("band" + juce::String (band) + motion + "=1");
        const auto moved = render (motion, on);
        EXPECT_GT (relativeDifference (plain, moved), 0.05) << motion << " on should change the sound";
    }
}

TEST_F (RenderTool, WritesTheFormatTheExtensionNamesAndReadsEveryFormatItWrites)
{
    const auto soundfile = quelvane::testing::runTool ("/usr/bin/python3", { "-c", "import soundfile" });
    ASSERT_EQ (soundfile.exitCode, 0) << "Python's soundfile is missing: scripts/install-deps.sh installs it\n"
                                      << soundfile.output;
    const double rate = 48000.0;
    constexpr int frames = 24000;
    const auto in = file ("in.wav");
    const auto input = sine (2, frames, rate, 500.0, 0.5f);
    writeWav (in, input, rate, 32);

    struct Case
    {
        const char* name;
        juce::String bitsOption; // empty: follow the input (32-bit floating point)
        const char* format; // as libsndfile names it
        const char* subtype;
        bool soxReads; // a second, independent decoder
        float tolerance; // largest difference from the dry input; lossy formats: of the peak only
    };
    // AIFF written as 32-bit float and WAV following a float input carry the input exactly, with a
    // tolerance of 0. Integer depths are allowed their quantisation, and FLAC without --bits is
    // written as 24-bit.
    const Case cases[] = {
        { "out.wav", {}, "WAV", "FLOAT", true, 0.0f },
        { "out.wav", "16", "WAV", "PCM_16", true, 5.0e-5f },
        { "out.rf64", "24", "RF64", "PCM_24", false, 2.0e-7f },
        { "out.aif", "32", "AIFF", "FLOAT", false, 0.0f },
        { "out.AIFF", "16", "AIFF", "PCM_16", true, 5.0e-5f },
        { "out.flac", {}, "FLAC", "PCM_24", true, 2.0e-7f }, // floating point is the nearest 24
        { "out.flac", "16", "FLAC", "PCM_16", true, 5.0e-5f },
        { "out.ogg", {}, "OGG", "VORBIS", true, 0.05f },
        { "out.opus", {}, "OGG", "OPUS", false, 0.05f },
        { "out.mp3", {}, "MP3", "MPEG_LAYER_III", false, 0.05f },
    };
    for (const auto& c : cases)
    {
        const auto label = juce::String (c.name) + " --bits " + (c.bitsOption.isEmpty() ? "unset" : c.bitsOption);
        const auto out = file (c.name);
        out.deleteFile();
        // Dry: the output is the input, as the format keeps it.
        juce::StringArray args { "--param", "mix=0", "--tail", "0" };
        if (c.bitsOption.isNotEmpty())
            args.addArray ({ "--bits", c.bitsOption });
        args.addArray ({ in.getFullPathName(), out.getFullPathName() });
        const auto result = runTool (args);
        ASSERT_EQ (result.exitCode, 0) << label << ": " << result.output;

        // The script prints format, subtype, rate, channels, frames, the largest sample difference
        // from the dry input and the difference in peaks.
        const auto seen = quelvane::testing::runTool (
            "/usr/bin/python3", { "-W", "error", "-c",
                                  "import array, sys, soundfile\n"
                                  "def read(path):\n"
                                  "    with soundfile.SoundFile(path) as f:\n"
                                  "        return f, array.array('d', bytes(f.buffer_read(dtype='float64')))\n"
                                  "f, out = read(sys.argv[1])\n"
                                  "_, dry = read(sys.argv[2])\n"
                                  "n = min(len(out), len(dry))\n"
                                  "diff = max(abs(a - b) for a, b in zip(out[:n], dry[:n]))\n"
                                  "peak = abs(max(map(abs, out)) - max(map(abs, dry)))\n"
                                  "print(f.format, f.subtype, f.samplerate, f.channels, len(out) // f.channels, diff, peak)",
                                  out.getFullPathName(), in.getFullPathName() });
        ASSERT_EQ (seen.exitCode, 0) << label << ": " << seen.output;
        const auto fields = juce::StringArray::fromTokens (seen.output.trim(), " ", {});
        ASSERT_EQ (fields.size(), 7) << label << ": " << seen.output;
        EXPECT_EQ (fields.joinIntoString (" ", 0, 4), juce::String (c.format) + " " + c.subtype + " 48000 2") << label;
        // Only the lossy cases have a tolerance of 0.01 or more. Their frame count may differ by
        // up to 1200 frames (5%), and only the peak is compared. Lossless cases must match frame
        // for frame.
        const bool lossy = c.tolerance >= 0.01f;
        if (lossy)
        {
            EXPECT_NEAR (fields[4].getIntValue(), frames, frames / 20) << label;
            EXPECT_LE (fields[6].getDoubleValue(), c.tolerance) << label;
        }
        else
        {
            EXPECT_EQ (fields[4].getIntValue(), frames) << label;
            EXPECT_LE (fields[5].getDoubleValue(), c.tolerance) << label;
        }
        // sox is a second decoder for the formats it is marked as reading.
        if (c.soxReads)
        {
            const auto soxRead = quelvane::testing::runTool ("sox", { out.getFullPathName(), "-n" });
            EXPECT_EQ (soxRead.exitCode, 0) << label << ": " << soxRead.output;
            EXPECT_FALSE (soxRead.output.containsIgnoreCase ("warn")) << label << ": " << soxRead.output;
        }

        // And back in: every format written is read as input, all of it.
        const auto again = file ("again.wav");
        // Each written file is fed back in as input. All its frames must come back, at the input's
        // rate, with 16 or 24 bits for those subtypes and 32 for everything else.
        const auto reread = runTool ({ "--param", "mix=0", "--tail", "0", out.getFullPathName(), again.getFullPathName() });
        ASSERT_EQ (reread.exitCode, 0) << label << ": " << reread.output;
        const auto back = readWav (again);
        EXPECT_EQ (back.buffer.getNumSamples(), fields[4].getIntValue()) << label;
        EXPECT_EQ (back.rate, rate) << label;
        const juce::String subtype (c.subtype);
        EXPECT_EQ (back.bits, subtype == "PCM_16" ? 16 : subtype == "PCM_24" ? 24
                                                                             : 32)
            << label;
    }

    const auto help = runTool ({ "--help" });
    // The help text must name every output format and every extension the tool accepts.
    for (auto* listed : { "WAV, RF64, AIFF, FLAC, Ogg Vorbis, Opus, MP3", ".wav", ".rf64", ".aif, .aiff", ".flac", ".ogg, .oga", ".opus", ".mp3" })
        EXPECT_TRUE (help.output.contains (listed)) << listed << "\n"
                                                    << help.output;
}

namespace
{
// A short click, then silence: the reverb's tail is all there is to hear after it.
juce::AudioBuffer<float> click (int channels, int samples)
{
    // A half-sine of 48 samples peaking at 0.8, with silence after it, so everything after sample
    // 48 is tail.
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 48; ++i)
            buffer.setSample (c, i, 0.8f * std::sin (juce::MathConstants<float>::pi * static_cast<float> (i) / 48.0f));
    return buffer;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Through a shell, for standard input and output.
quelvane::testing::ToolRun runInShell (const juce::String& command)
{
    // /bin/sh -c lets the command use <, > and | for standard input and output.
    return quelvane::testing::runTool ("/bin/sh", { "-c", command });
}

juce::String quoted (const juce::File& file)
{
    // Single quotes keep a path with spaces as one shell word.
    return "'" + file.getFullPathName() + "'";
}
} // namespace

TEST_F (RenderTool, EveryOptionTakesItsValueAfterAnEqualsSignAsWell)
{
    const auto in = file ("in.wav"), sc = file ("sc.wav"), midiFile = file ("bend.mid");
    writeWav (in, sine (2, 9600, 48000.0, 220.0, 0.4f), 48000.0);
    writeWav (sc, sine (1, 4800, 48000.0, 70.0, 0.9f), 48000.0);
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    {
        juce::FileOutputStream stream (midiFile);
        ASSERT_TRUE (midi.writeTo (stream));
    }
    const auto presets = file ("presets");
    // A preset named "Start" is saved first with decay=2, so --preset Start in both forms below
    // finds it.
    ASSERT_EQ (runTool ({ "--presets-dir", presets.getFullPathName(), "--save-preset", "Start", "--param", "decay=2", "--tail", "0",
                          in.getFullPathName(), file ("first.wav").getFullPathName() })
                   .exitCode,
               0);

    // Every option that takes a value, each form rendered into a folder of its own.
    auto render = [&] (bool equals, const juce::String& name) {
        const auto folder = file (name);
        folder.createDirectory();
        // Every option that takes a value, in one command. The saved preset's name includes the
        // form, so the second run does not collide with the first's preset.
        const std::pair<const char*, juce::String> options[] = {
            { "--block", "100" },
            { "--tail", "0.3" },
            { "--bits", "24" },
            { "--program", "Water Bowl" },
            { "--preset", "Start" },
            { "--presets-dir", presets.getFullPathName() },
            { "--param", "mix=0.6" },
            { "--automate", "mix=0.2@0.1" },
            { "--sidechain", sc.getFullPathName() },
            { "--midi", midiFile.getFullPathName() },
            { "--save-state", folder.getChildFile ("saved.state").getFullPathName() },
            { "--save-preset", "Saved " + name },
        };
        juce::StringArray args;
        for (const auto& [option, value] : options)
            equals ? args.add (juce::String (option) + "=" + value) : args.addArray ({ option, value });
        args.addArray ({ in.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() });
        const auto result = runTool (args);
        EXPECT_EQ (result.exitCode, 0) << args.joinIntoString (" ") << "\n"
                                       << result.output;
        return folder;
    };
    const auto spaced = render (false, "spaced"), joined = render (true, "joined");
    ASSERT_TRUE (spaced.getChildFile ("out.wav").existsAsFile());
    // Both forms must give byte-identical audio and identical saved states.
    EXPECT_TRUE (bytesOf (spaced.getChildFile ("out.wav")) == bytesOf (joined.getChildFile ("out.wav")));
    EXPECT_EQ (parametersInState (spaced.getChildFile ("saved.state")), parametersInState (joined.getChildFile ("saved.state")));
    EXPECT_EQ (readWav (joined.getChildFile ("out.wav")).bits, 24);
    const auto stored = parametersInState (joined.getChildFile ("saved.state"));
    // The state keeps the --param mix of 0.6, not the 0.2 that automation reaches later. sc_on is
    // 1 because a sidechain file was given.
    EXPECT_FLOAT_EQ (stored.at ("mix"), 0.6f);
    EXPECT_FLOAT_EQ (stored.at ("sc_on"), 1.0f);
    const auto presetFolder = presets.getChildFile ("VexoAudio/Quelvane/Presets");
    EXPECT_TRUE (presetFolder.getChildFile ("Saved joined.vexopreset").existsAsFile());
    EXPECT_TRUE (presetFolder.getChildFile ("Saved spaced.vexopreset").existsAsFile());
}

TEST_F (RenderTool, ValuesTakeTheUnitsTheListShows)
{
    const auto in = file ("in.wav");
    writeWav (in, sine (1, 480, 48000.0, 440.0, 0.25f), 48000.0);
    struct Case
    {
        const char* typed;
        const char* id;
        float expected;
    };
    // Units convert to the parameter's own: 500ms becomes 0.5 s for decay, 1k and 1kHz become
    // 1000, and 35% becomes 0.35. plates=3 is stored as choice index 2.
    const Case cases[] = {
        { "decay=4s", "decay", 4.0f },
        { "decay=4 s", "decay", 4.0f },
        { "decay=500ms", "decay", 0.5f },
        { "xover1=1k", "xover1", 1000.0f },
        { "xover2=1kHz", "xover2", 1000.0f },
        { "xover3=2.5 khz", "xover3", 2500.0f },
        { "sloshRate=2Hz", "sloshRate", 2.0f },
        { "predelay=20ms", "predelay", 20.0f },
        { "band1Decay=2x", "band1Decay", 2.0f },
        { "mix=35%", "mix", 0.35f },
        { "tilt=-50%", "tilt", -0.5f },
        { "plates=3", "plates", 2.0f }, // a choice keeps its index in the state
    };
    const auto state = file ("units.state");
    for (const auto& c : cases)
    {
        const auto result = runTool ({ "--tail", "0", "--save-state", state.getFullPathName(), "--param", c.typed, in.getFullPathName(),
                                       file ("out.wav").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << c.typed << "\n"
                                       << result.output;
        const auto stored = parametersInState (state);
        ASSERT_EQ (stored.count (c.id), 1u) << c.typed;
        // The tolerance is one part in a million of the expected value. For plates, which expects
        // 2, that is 2e-6.
        EXPECT_NEAR (stored.at (c.id), c.expected, std::abs (c.expected) * 1.0e-6f) << c.typed;
    }
}

TEST_F (RenderTool, GivingASidechainOrMidiFileSwitchesItsInputOnUnlessTheSwitchIsTyped)
{
    const auto in = file ("in.wav"), sc = file ("sc.wav"), midiFile = file ("bend.mid");
    writeWav (in, sine (2, 24000, 48000.0, 330.0, 0.4f), 48000.0);
    writeWav (sc, sine (1, 24000, 48000.0, 60.0, 0.9f), 48000.0);
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0.0);
    track.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    {
        juce::FileOutputStream stream (midiFile);
        ASSERT_TRUE (midi.writeTo (stream));
    }
    const auto s = sc.getFullPathName(), m = midiFile.getFullPathName();
    struct Case
    {
        juce::StringArray args;
        float scOn, midiOn; // as saved before the render
    };
    // The saved state shows the switches as set before the render. A switch only automated for
    // later stays off, and a program that turns midi_on off is overridden by a --midi given after
    // it.
    const std::vector<Case> cases {
        { {}, 0.0f, 0.0f },
        { { "--sidechain", s }, 1.0f, 0.0f },
        { { "--sidechain", s, "--param", "sc_on=Off" }, 0.0f, 0.0f },
        { { "--sidechain", s, "--automate", "sc_on=On@0.2" }, 0.0f, 0.0f }, // typed for later: not switched now
        { { "--midi", m }, 0.0f, 1.0f },
        { { "--midi", m, "--param", "midi_on=Off" }, 0.0f, 0.0f },
        { { "--midi", m, "--sidechain", s }, 1.0f, 1.0f },
        { { "--program", "Water Bowl", "--midi", m }, 0.0f, 1.0f }, // after the program, which has it off
    };
    for (const auto& c : cases)
    {
        const auto state = file ("switches.state");
        auto args = c.args;
        args.addArray ({ "--param", "mix=1", "--tail", "0.5", "--save-state", state.getFullPathName(), in.getFullPathName(),
                         file ("out.wav").getFullPathName() });
        const auto result = runTool (args);
        ASSERT_EQ (result.exitCode, 0) << c.args.joinIntoString (" ") << "\n"
                                       << result.output;
        const auto stored = parametersInState (state);
        EXPECT_EQ (stored.at ("sc_on"), c.scOn) << c.args.joinIntoString (" ");
        EXPECT_EQ (stored.at ("midi_on"), c.midiOn) << c.args.joinIntoString (" ");
    }

    // And it is heard: the MIDI file alone now bends the plates, while with the switch typed off
    // the render is the one without the file.
    auto render = [&] (const juce::String& name, const juce::StringArray& extra) {
        // Each render is fully wet with a 0.5 s tail and returns the output's bytes for exact
        // comparison.
        juce::StringArray args { "--param", "mix=1", "--tail", "0.5" };
        args.addArray (extra);
        args.addArray ({ in.getFullPathName(), file (name).getFullPathName() });
        EXPECT_EQ (runTool (args).exitCode, 0) << name;
        return bytesOf (file (name));
    };
    const auto without = render ("without.wav", {});
    // The MIDI file alone changes the audio. With midi_on typed Off, the bytes are the same as
    // with no file at all.
    EXPECT_FALSE (render ("with-midi.wav", { "--midi", m }) == without);
    EXPECT_TRUE (render ("midi-off.wav", { "--midi", m, "--param", "midi_on=Off" }) == without);
}

TEST_F (RenderTool, WithoutTailTheRenderRingsOutUntilQuietAndACutTailIsWarnedOf)
{
    const double rate = 48000.0;
    const auto in = file ("in.wav");
    constexpr int inputFrames = 4800;
    writeWav (in, click (2, inputFrames), rate);

    struct Case
    {
        juce::StringArray args;
        bool untilQuiet;
        bool warns;
    };
    // With no --tail the render runs until quiet. A typed tail too short for the program draws a
    // warning. A tail of 0, or a dry render silent by its end, does not.
    const std::vector<Case> cases {
        { {}, true, false },
        { { "--program", "Glass Gong" }, true, false },
        { { "--program", "Glass Gong", "--tail", "6" }, false, true }, // rings far longer than 6 s
        { { "--program", "Glass Gong", "--tail", "0" }, false, false }, // no tail was asked for
        { { "--param", "mix=0", "--tail", "0.5" }, false, false }, // dry: silent long before the end
    };
    // 0.1 × 48000 = 4800 frames.
    const auto quietFrames = static_cast<int> (0.1 * rate); // 100 ms
    constexpr float quietLevel = 1.0e-5f; // -100 dBFS, as --help promises
    for (const auto& c : cases)
    {
        const auto label = c.args.joinIntoString (" ");
        auto args = c.args;
        args.addArray ({ in.getFullPathName(), file ("out.wav").getFullPathName() });
        const auto result = runTool (args);
        ASSERT_EQ (result.exitCode, 0) << label << "\n"
                                       << result.output;
        EXPECT_EQ (result.output.contains ("warning: the tail ends at"), c.warns) << label << "\n"
                                                                                  << result.output;
        const auto wav = readWav (file ("out.wav"));
        const int frames = wav.buffer.getNumSamples();
        if (! c.untilQuiet)
            continue;
        // Ends once the last 100 ms are below -100 dBFS, and not a sample later.
        ASSERT_GT (frames, inputFrames + quietFrames) << label;
        EXPECT_LT (frames, inputFrames + static_cast<int> (quelvane::QuelvaneProcessor::tailLengthSeconds * rate)) << label;
        auto peakOf = [&wav] (int from, int to) {
            float peak = 0.0f;
            for (int ch = 0; ch < wav.buffer.getNumChannels(); ++ch)
                peak = std::max (peak, wav.buffer.getMagnitude (ch, from, to - from));
            return peak;
        };
        // The last 4800 frames are below 1e-5 and the frame just before them is not. So the render
        // stopped at the first frame where the rule held.
        EXPECT_LT (peakOf (frames - quietFrames, frames), quietLevel) << label;
        EXPECT_GE (peakOf (frames - quietFrames - 1, frames - quietFrames), quietLevel) << label;
    }
}

TEST_F (RenderTool, PointsAfterTheEndAndAnEmptyInputAreWarnedOf)
{
    const double rate = 48000.0;
    const auto in = file ("in.wav"), empty = file ("empty.wav");
    writeWav (in, sine (1, 4800, rate, 440.0, 0.3f), rate);
    writeWav (empty, juce::AudioBuffer<float> (1, 0), rate);

    struct Case
    {
        juce::StringArray args;
        juce::StringArray warnings; // none: no warning at all
        int frames;
    };
    const auto i = in.getFullPathName(), e = empty.getFullPathName();
    // 4800 input frames plus a 0.4 s tail of 19200 frames gives 24000 frames, exactly 0.5 s. A
    // point at 0.3 s is inside the render. A point at 0.5 s or 2 s is at or after its end and is
    // warned of, while tilt at 0.2 s is not. An empty input with a 0.25 s tail gives 12000 frames.
    const std::vector<Case> cases {
        // Dry throughout, so the tail's end is silent and only the points can be warned of.
        { { "--tail", "0.4", "--param", "mix=0", "--automate", "decay=2@0.3", i }, {}, 4800 + 19200 },
        { { "--tail", "0.4", "--param", "mix=0", "--automate", "decay=2@0.5", i }, { "--automate decay=2@0.5 is at or after the end of the render (0.500 s)" }, 24000 },
        { { "--tail", "0.4", "--param", "mix=0", "--automate", "decay=2@2", "--automate", "tilt=0.5@0.2", i }, { "--automate decay=2@2 is at or after" }, 24000 },
        { { "--tail", "0.25", e }, { "the input holds no audio" }, 12000 },
        { { "--tail", "0", e }, { "the input holds no audio" }, 0 },
    };
    for (const auto& c : cases)
    {
        const auto label = c.args.joinIntoString (" ");
        auto args = c.args;
        args.add (file ("out.wav").getFullPathName());
        const auto result = runTool (args);
        ASSERT_EQ (result.exitCode, 0) << label << "\n"
                                       << result.output;
        // Any warning in the output must be an expected one, and a case with none expected must
        // print no warning at all.
        EXPECT_EQ (result.output.contains ("warning"), ! c.warnings.isEmpty()) << label << "\n"
                                                                               << result.output;
        for (const auto& warning : c.warnings)
            EXPECT_TRUE (result.output.contains ("quelvane-render: warning: " + warning)) << label << "\n"
                                                                                          << result.output;
        EXPECT_EQ (readWav (file ("out.wav")).buffer.getNumSamples(), c.frames) << label;
    }
}

TEST_F (RenderTool, ADashReadsStandardInputAndWritesStandardOutputAsWav)
{
    const auto in = file ("in.wav"), byFiles = file ("by-files.wav"), piped = file ("piped.wav");
    writeWav (in, sine (2, 9600, 48000.0, 300.0, 0.4f), 48000.0, 24);
    // The tool's path is single-quoted for the shell commands below.
    const auto tool = juce::String ("'") + QUELVANE_RENDER_TOOL + "'";
    // This file-to-file render is the reference that each piped render must match byte for byte.
    ASSERT_EQ (runTool ({ "--tail", "0.2", in.getFullPathName(), byFiles.getFullPathName() }).exitCode, 0);

    // Each way round, and both: the same bytes as from file to file, and nothing else on the way out.
    const juce::String commands[] = {
        tool + " --tail 0.2 - " + quoted (piped) + " < " + quoted (in),
        tool + " --tail 0.2 " + quoted (in) + " - > " + quoted (piped),
        "cat " + quoted (in) + " | " + tool + " --tail 0.2 - - | cat > " + quoted (piped),
    };
    for (const auto& command : commands)
    {
        piped.deleteFile();
        const auto result = runInShell (command);
        ASSERT_EQ (result.exitCode, 0) << command << "\n"
                                       << result.output;
        EXPECT_TRUE (bytesOf (piped) == bytesOf (byFiles)) << command;
    }
    // Only in.wav, by-files.wav and piped.wav remain, so piping left no working files behind.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3) << "nothing left beside the files";

    // Standard output is WAV whatever else was asked, at the bits typed; standard input may be FLAC.
    const auto flac = file ("in.flac");
    // A dry FLAC copy of the input, to feed through standard input.
    ASSERT_EQ (runTool ({ "--tail", "0", "--param", "mix=0", in.getFullPathName(), flac.getFullPathName() }).exitCode, 0);
    // The output is written to standard output as WAV, here with the 16 bits typed, although the
    // input arrived as FLAC.
    const auto result = runInShell (tool + " --tail 0 --param mix=0 --bits 16 - - < " + quoted (flac) + " > " + quoted (piped));
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto wav = readWav (piped);
    EXPECT_EQ (wav.bits, 16);
    EXPECT_EQ (wav.buffer.getNumSamples(), 9600);

    // Text on standard input fails with status 1, and the named output is never created.
    const auto notAudio = runInShell ("echo nonsense | " + tool + " - " + quoted (file ("never.wav")));
    EXPECT_EQ (notAudio.exitCode, 1);
    EXPECT_TRUE (notAudio.output.contains ("input file is not a readable")) << notAudio.output;
    EXPECT_FALSE (file ("never.wav").exists());
}

TEST_F (RenderTool, ProgramAndPresetNamesMatchInAnyCase)
{
    const auto in = file ("in.wav");
    writeWav (in, sine (1, 4800, 48000.0, 440.0, 0.3f), 48000.0);
    const auto presets = file ("presets").getFullPathName();
    const auto i = in.getFullPathName(), o = file ("out.wav").getFullPathName();
    // Saves a preset named "Bright Room" whose mix is 0.2, for the lookups in other casings below.
    ASSERT_EQ (runTool ({ "--presets-dir", presets, "--save-preset", "Bright Room", "--param", "mix=0.2", "--tail", "0", i, o }).exitCode, 0);

    auto stateAfter = [&] (const juce::StringArray& settings) {
        const auto state = file ("after.state");
        state.deleteFile();
        auto args = settings;
        args.addArray ({ "--presets-dir", presets, "--save-state", state.getFullPathName(), "--tail", "0", i, o });
        const auto result = runTool (args);
        EXPECT_EQ (result.exitCode, 0) << settings.joinIntoString (" ") << "\n"
                                       << result.output;
        return parametersInState (state);
    };
    EXPECT_FLOAT_EQ (stateAfter ({ "--preset", "bright ROOM" }).at ("mix"), 0.2f);
    // A lower-case program name gives the same state as program index 7.
    EXPECT_EQ (stateAfter ({ "--program", "water bowl" }), stateAfter ({ "--program", "7" }));
    EXPECT_EQ (stateAfter ({ "--program", "GLASS GONG" }), stateAfter ({ "--program", "Glass Gong" }));

    // Saving under a name that differs only in case collides with the existing preset. The run
    // fails with status 2, and the message quotes the stored spelling.
    const auto again = runTool ({ "--presets-dir", presets, "--save-preset", "BRIGHT room", "--tail", "0", i, o });
    EXPECT_EQ (again.exitCode, 2);
    EXPECT_TRUE (again.output.contains ("a preset named \"Bright Room\" already exists")) << again.output;
}
