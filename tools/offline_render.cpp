#include "offline_render.h"

#include "factory_programs.h"
#include "preset_store.h"
#include "quelvane_processor.h"
#include "state_hardening.h"
#include "state_persistence.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quelvane::render
{

namespace
{
    struct Failure
    {
        juce::String message;
        int status = exitStatus::failed;
    };

    Failure usageError (const juce::String& message)
    {
        return { message, exitStatus::usage };
    }

    //==============================================================================
    // Files being written, for the signal handler: fixed buffers, as a handler may not allocate.
    struct UnfinishedSlot
    {
        std::atomic<bool> taken { false }, ready { false };
        char path[4096] {};
    };
    static_assert (std::atomic<bool>::is_always_lock_free);
    UnfinishedSlot unfinishedSlots[2];

    void removeUnfinishedAndEnd (int signalNumber)
    {
        for (auto& slot : unfinishedSlots)
            if (slot.ready.load())
                ::unlink (slot.path);
        // Ending by the signal itself tells a calling shell or script that the user stopped it.
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    // A temporary file beside the target, renamed over it only when complete and removed when an
    // error or a signal ends the writing first.
    class PartFile
    {
    public:
        explicit PartFile (const juce::File& targetFile)
            : target (targetFile), temp (targetFile)
        {
            const auto path = temp.getFile().getFullPathName().toStdString();
            for (auto& candidate : unfinishedSlots)
            {
                bool expected = false;
                if (path.size() < sizeof (candidate.path) && candidate.taken.compare_exchange_strong (expected, true))
                {
                    std::memcpy (candidate.path, path.c_str(), path.size() + 1);
                    candidate.ready = true;
                    slot = &candidate;
                    break;
                }
            }
        }

        ~PartFile()
        {
            temp.getFile().deleteFile();
            if (slot != nullptr)
            {
                slot->ready = false;
                slot->taken = false;
            }
        }

        const juce::File& file() const { return temp.getFile(); }

        // rename() replaces a file in one step and never a folder, unlike deleting and then moving.
        juce::String replaceTarget() const
        {
            if (::rename (file().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
                return {};
            return std::strerror (errno);
        }

    private:
        juce::File target;
        juce::TemporaryFile temp;
        UnfinishedSlot* slot = nullptr;

        JUCE_DECLARE_NON_COPYABLE (PartFile)
    };

    //==============================================================================
    enum class ChunkCheck
    {
        fits,
        chunkTooLong,
        dataCut
    };

    // The framework's reader allocates each metadata chunk at the size its header claims, so a few
    // corrupt bytes could ask for gigabytes: every chunk but the audio data must fit in the file.
    // Audio data cut short would read as silence, so that is refused too.
    ChunkCheck checkChunks (juce::InputStream& in)
    {
        const auto total = in.getTotalLength();
        const auto start = in.getPosition();
        if (total < 12)
            return ChunkCheck::fits; // too short to be a WAV file: the reader says so
        char riff[4] {}, wave[4] {};
        in.read (riff, 4);
        in.readInt();
        in.read (wave, 4);
        auto result = ChunkCheck::fits;
        const bool isRiff = std::memcmp (riff, "RIFF", 4) == 0;
        if ((isRiff || std::memcmp (riff, "RF64", 4) == 0) && std::memcmp (wave, "WAVE", 4) == 0)
        {
            while (in.getPosition() + 8 <= total)
            {
                char id[4] {};
                in.read (id, 4);
                const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (in.readInt()));
                const auto remaining = total - in.getPosition();
                if (size > remaining)
                {
                    // RF64 keeps the real data size elsewhere: its frame count is checked against
                    // the file when it is read.
                    if (std::memcmp (id, "data", 4) != 0)
                        result = ChunkCheck::chunkTooLong;
                    else if (isRiff)
                        result = ChunkCheck::dataCut;
                    break;
                }
                in.setPosition (in.getPosition() + size + (size & 1));
            }
        }
        in.setPosition (start);
        return result;
    }

    struct WavFile
    {
        juce::File file;
        juce::String role;
        std::unique_ptr<juce::AudioFormatReader> reader;
    };

    WavFile openWavStream (std::unique_ptr<juce::InputStream> stream, const juce::File& file, const juce::String& role)
    {
        const auto named = ": " + file.getFullPathName();
        const auto chunks = stream != nullptr ? checkChunks (*stream) : ChunkCheck::fits;
        if (chunks == ChunkCheck::chunkTooLong)
            throw Failure { role + " file is damaged: a chunk is longer than the file" + named };
        if (chunks == ChunkCheck::dataCut)
            throw Failure { role + " file is shorter than its header says" + named };
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));
        if (reader == nullptr)
            throw Failure { role + " file is not a readable WAV file" + named };
        if (reader->numChannels < 1 || reader->numChannels > 2)
            throw Failure { role + " file must be mono or stereo, not " + juce::String (reader->numChannels) + " channels" + named };
        if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
            throw Failure { role + " file has an unsupported sample rate, " + juce::String (reader->sampleRate) + named };
        return { file, role, std::move (reader) };
    }

    WavFile openWav (const juce::File& file, const juce::String& role)
    {
        if (file.isDirectory())
            throw Failure { role + " file is a folder: " + file.getFullPathName() };
        if (! file.existsAsFile())
            throw Failure { role + " file not found: " + file.getFullPathName() };
        auto stream = file.createInputStream();
        if (stream == nullptr)
            throw Failure { "cannot read " + role + " file: " + file.getFullPathName() };
        return openWavStream (std::move (stream), file, role);
    }

    juce::AudioBuffer<float> readAll (const WavFile& wav)
    {
        auto& reader = *wav.reader;
        const auto named = ": " + wav.file.getFullPathName();
        constexpr juce::int64 maxSamples = static_cast<juce::int64> (1) << 31;
        if (reader.lengthInSamples >= maxSamples)
            throw Failure { wav.role + " file is too long" + named };
        // A header can promise any length; every frame takes at least a byte of the file, so a
        // few corrupt bytes cannot ask for gigabytes.
        const auto fileBytes = reader.input != nullptr ? reader.input->getTotalLength() : -1;
        if (fileBytes >= 0 && reader.lengthInSamples > fileBytes)
            throw Failure { wav.role + " file is shorter than its header says" + named };
        juce::AudioBuffer<float> buffer (static_cast<int> (reader.numChannels), static_cast<int> (reader.lengthInSamples));
        if (! reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
            throw Failure { "reading the " + wav.role + " file's samples failed" + named };
        return buffer;
    }

    // 16, 24 or 32 (floating point): the nearest the output offers to what the input holds.
    int bitsFollowing (const juce::AudioFormatReader& reader)
    {
        if (reader.usesFloatingPointData || reader.bitsPerSample > 24)
            return 32;
        return reader.bitsPerSample > 16 ? 24 : 16;
    }

    //==============================================================================
    // Written by hand: the framework's float header has no size field for a format extension,
    // which sox warns about, and no fact chunk.
    class WavWriter
    {
    public:
        WavWriter (const juce::File& target, double rate, int numChannels, int bitsPerSample, juce::int64 frames)
            : part (target),
              stream (std::make_unique<juce::FileOutputStream> (part.file())),
              name (target.getFullPathName()),
              channels (numChannels),
              bits (bitsPerSample),
              bytesPerFrame (numChannels * bitsPerSample / 8),
              dataBytes (frames * bytesPerFrame)
        {
            if (stream->failedToOpen())
                throw Failure { "cannot write output file: " + name + " (" + stream->getStatus().getErrorMessage() + ")" };
            const auto header = headerFor (juce::roundToInt (rate), frames);
            check (stream->write (header.getData(), header.getSize()));
        }

        void write (const juce::AudioBuffer<float>& block, int numSamples)
        {
            bytes.resize (static_cast<size_t> (numSamples * bytesPerFrame));
            auto* out = bytes.data();
            for (int i = 0; i < numSamples; ++i)
                for (int c = 0; c < channels; ++c)
                    out = put (block.getSample (c, i), out);
            check (stream->write (bytes.data(), bytes.size()));
            written += static_cast<juce::int64> (bytes.size());
        }

        void finish()
        {
            if ((dataBytes & 1) != 0)
                check (stream->writeByte (0));
            stream->flush();
            check (stream->getStatus().wasOk() && written == dataBytes);
            const auto expected = stream->getPosition();
            stream.reset(); // closed before the rename
            if (part.file().getSize() != expected)
                throw Failure { "writing the output failed: " + name };
            if (const auto error = part.replaceTarget(); error.isNotEmpty())
                throw Failure { "cannot write output file: " + name + " (" + error + ")" };
        }

    private:
        PartFile part; // declared first: the stream closes before the file is removed
        std::unique_ptr<juce::FileOutputStream> stream;
        juce::String name;
        int channels, bits, bytesPerFrame;
        juce::int64 dataBytes, written = 0;
        std::vector<char> bytes;

        void check (bool ok)
        {
            if (! ok)
                throw Failure { "writing the output failed: " + name + " (" + stream->getStatus().getErrorMessage() + ")" };
        }

        char* put (float sample, char* out) const
        {
            if (bits == 32)
            {
                juce::uint32 word;
                std::memcpy (&word, &sample, 4);
                word = juce::ByteOrder::swapIfBigEndian (word);
                std::memcpy (out, &word, 4);
                return out + 4;
            }
            const float clipped = std::isnan (sample) ? 0.0f : juce::jlimit (-1.0f, 1.0f, sample);
            const int value = juce::roundToInt (clipped * (bits == 16 ? 32767.0f : 8388607.0f));
            out[0] = static_cast<char> (value & 0xff);
            out[1] = static_cast<char> ((value >> 8) & 0xff);
            if (bits == 24)
                out[2] = static_cast<char> ((value >> 16) & 0xff);
            return out + bits / 8;
        }

        juce::MemoryBlock headerFor (int rate, juce::int64 frames) const
        {
            const bool isFloat = bits == 32;
            const int fmtBytes = isFloat ? 18 : 16;
            const int factChunkBytes = isFloat ? 12 : 0;
            const auto riffBytes = 4 + 8 + fmtBytes + factChunkBytes + 8 + dataBytes + (dataBytes & 1);
            // Past 4 GiB the sizes move to a ds64 chunk (RF64), as the framework's reader expects.
            const bool rf64 = riffBytes > 0xffffffffLL;
            auto size32 = [rf64] (juce::int64 size) { return rf64 ? -1 : static_cast<int> (static_cast<juce::uint32> (size)); };

            juce::MemoryOutputStream out;
            out.write (rf64 ? "RF64" : "RIFF", 4);
            out.writeInt (size32 (riffBytes));
            out.write ("WAVE", 4);
            if (rf64)
            {
                out.write ("ds64", 4);
                out.writeInt (28);
                out.writeInt64 (riffBytes + 36);
                out.writeInt64 (dataBytes);
                out.writeInt64 (frames);
                out.writeInt (0);
            }
            out.write ("fmt ", 4);
            out.writeInt (fmtBytes);
            out.writeShort (isFloat ? 3 : 1);
            out.writeShort (static_cast<short> (channels));
            out.writeInt (rate);
            out.writeInt (rate * bytesPerFrame);
            out.writeShort (static_cast<short> (bytesPerFrame));
            out.writeShort (static_cast<short> (bits));
            if (isFloat)
            {
                out.writeShort (0); // an empty extension, whose size every non-PCM format carries
                out.write ("fact", 4);
                out.writeInt (4);
                out.writeInt (size32 (frames));
            }
            out.write ("data", 4);
            out.writeInt (size32 (dataBytes));
            return out.getMemoryBlock();
        }
    };

    //==============================================================================
    // The shortest decimal that reads back as the same 32-bit value, so a listed end is accepted.
    juce::String shortestText (float value)
    {
        char text[64] {};
        for (int decimals = 0; decimals <= 9; ++decimals)
        {
            std::snprintf (text, sizeof (text), "%.*f", decimals, static_cast<double> (value));
            if (const auto back = parseNumber (text); back && static_cast<float> (*back) == value)
                break;
        }
        return text;
    }

    juce::String withUnit (const juce::String& text, const juce::RangedAudioParameter& parameter)
    {
        const auto unit = parameter.getLabel();
        return unit.isEmpty() ? text : text + " " + unit;
    }

    juce::String rangeText (const juce::RangedAudioParameter& parameter)
    {
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
            return choice->choices.joinIntoString (", ");
        const auto& range = parameter.getNormalisableRange();
        return withUnit (shortestText (range.start) + " to " + shortestText (range.end), parameter);
    }

    juce::String defaultText (const juce::RangedAudioParameter& parameter)
    {
        const float plain = parameter.convertFrom0to1 (parameter.getDefaultValue());
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
            return choice->choices[juce::roundToInt (plain)];
        // The default comes back through the normalised range with float noise ("0.35000002"):
        // shown at the parameter's own step instead.
        const auto interval = parameter.getNormalisableRange().interval;
        const int decimals = interval > 0.0f ? juce::jlimit (0, 9, static_cast<int> (std::ceil (-std::log10 (interval) - 1.0e-6))) : 6;
        char text[64] {};
        std::snprintf (text, sizeof (text), "%.*f", decimals, static_cast<double> (plain));
        auto shown = juce::String (text);
        if (shown.containsChar ('.'))
            shown = shown.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return withUnit (shown, parameter);
    }

    juce::RangedAudioParameter& findParameter (QuelvaneProcessor& processor, const juce::String& id)
    {
        if (auto* parameter = processor.parameters.getParameter (id))
            return *parameter;
        juce::String hint;
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID().equalsIgnoreCase (id))
                hint = "; did you mean \"" + ranged->getParameterID() + "\"?";
        throw usageError ("unknown parameter \"" + id + "\"" + hint + " (quelvane-render --list-params lists them)");
    }

    // Plain value for a parameter: a number in its range, or one of a choice's texts.
    float normalisedValueFor (juce::RangedAudioParameter& parameter, const ParameterSetting& setting)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter);
        if (choice != nullptr)
            for (int i = 0; i < choice->choices.size(); ++i)
                if (choice->choices[i].equalsIgnoreCase (setting.value))
                    return parameter.convertTo0to1 (static_cast<float> (i));

        // Compared at the parameter's own precision: a typed "0.2" is a double just below the
        // 32-bit start of the range, yet both name the same end.
        const auto& range = parameter.getNormalisableRange();
        const auto value = parseNumber (setting.value);
        const bool fits = value && std::abs (*value) <= std::numeric_limits<float>::max();
        const float typed = fits ? static_cast<float> (*value) : 0.0f;
        if (! fits || typed < range.start || typed > range.end)
        {
            const auto expected = choice != nullptr ? rangeText (parameter) + ", or its number " + shortestText (range.start) + " to " + shortestText (range.end)
                                                    : "range " + rangeText (parameter);
            throw usageError ("value \"" + setting.value + "\" is not valid for \"" + setting.id + "\" (" + expected + ")");
        }
        return parameter.convertTo0to1 (typed);
    }

    struct ResolvedSetting
    {
        juce::RangedAudioParameter* parameter;
        float normalised;
    };

    ResolvedSetting resolve (QuelvaneProcessor& processor, const ParameterSetting& setting)
    {
        auto& parameter = findParameter (processor, setting.id);
        return { &parameter, normalisedValueFor (parameter, setting) };
    }

    void apply (const ResolvedSetting& setting)
    {
        setting.parameter->beginChangeGesture();
        setting.parameter->setValueNotifyingHost (setting.normalised);
        setting.parameter->endChangeGesture();
    }

    int programIndexFor (const juce::String& text)
    {
        const auto trimmed = text.trim();
        if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
        {
            const int index = trimmed.getIntValue();
            if (index >= 0 && index < factoryProgramCount && trimmed.length() <= 2)
                return index;
        }
        for (int i = 0; i < factoryProgramCount; ++i)
            if (trimmed.equalsIgnoreCase (factoryPrograms()[i].name))
                return i;
        throw usageError ("unknown program \"" + text + "\": give its number, 0 to " + juce::String (factoryProgramCount - 1)
                          + ", or its name (quelvane-render --list-programs lists them)");
    }

    //==============================================================================
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        if (a == juce::File() || b == juce::File())
            return false;
        if (a == b)
            return true;
        // Hard links and links the path resolution could not see share the device and inode.
        struct stat sa
        {
        }, sb {};
        return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
               && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    // Before anything is read or written: where results go must be a file of its own.
    void checkWhereResultsGo (const Options& options)
    {
        const std::pair<juce::File, const char*> readFiles[] = {
            { options.input, "input" }, { options.sidechain, "sidechain" }, { options.midi, "MIDI" }, { options.stateIn, "state" }
        };
        for (const auto& [file, role] : readFiles)
            if (sameFile (options.output, file))
                throw usageError ("the output is the " + juce::String (role) + " file (" + file.getFullPathName() + "); give the output another name");
        for (const auto& [file, role] : readFiles)
            if (sameFile (options.stateOut, file) && file != options.stateIn)
                throw usageError ("--save-state would overwrite the " + juce::String (role) + " file (" + file.getFullPathName() + ")");
        if (sameFile (options.stateOut, options.output))
            throw usageError ("--save-state and the output are the same file (" + options.output.getFullPathName() + ")");

        auto checkWritable = [] (const juce::File& file, const juce::String& what) {
            if (file.isDirectory())
                throw Failure { "cannot write " + what + ": " + file.getFullPathName() + " is a folder" };
            if (! file.getParentDirectory().isDirectory())
                throw Failure { "cannot write " + what + ": " + file.getFullPathName() + " (no such folder)" };
        };
        checkWritable (options.output, "output file");
        if (options.stateOut != juce::File())
            checkWritable (options.stateOut, "state file");
    }

    void checkPresetNames (const vexo_ui::PresetStore& presets, const Options& options)
    {
        auto checkName = [] (const juce::String& name) {
            if (vexo_ui::PresetStore::sanitizeName (name).isEmpty())
                throw usageError ("\"" + name + "\" is not a valid preset name");
        };
        if (options.preset)
        {
            checkName (*options.preset);
            if (! presets.userPresetExists (*options.preset))
                throw usageError ("no user preset named \"" + *options.preset + "\" in " + presets.presetsDir().getFullPathName());
        }
        if (options.savePreset)
        {
            checkName (*options.savePreset);
            if (presets.fileFor (*options.savePreset).exists() && ! options.overwritePreset)
                throw usageError ("a preset named \"" + *options.savePreset + "\" already exists ("
                                  + presets.fileFor (*options.savePreset).getFullPathName() + "); --overwrite-preset replaces it");
        }
    }

    void loadState (QuelvaneProcessor& processor, const juce::File& file)
    {
        const auto named = ": " + file.getFullPathName();
        juce::MemoryBlock block;
        if (! file.existsAsFile() || ! file.loadFileAsData (block))
            throw Failure { "cannot read state file" + named };
        if (block.getSize() > static_cast<size_t> (maxStateBytes))
            throw Failure { "state file rejected, larger than 1 MiB" + named };
        // The processor rejects bad states silently, as hosts expect; check first to say why.
        auto xml = vexo_ui::sanitizeStateXml (block.getData(), static_cast<int> (block.getSize()), maxStateBytes);
        if (xml == nullptr)
            throw Failure { "state file rejected, not a valid, finite Quelvane state block" + named };
        if (! xml->hasTagName ("Quelvane"))
            throw Failure { "state file rejected, it holds a state of another kind (" + xml->getTagName() + ")" + named };
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    void writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
    {
        // Written, flushed and size-checked before it replaces the target, so a full disk cannot
        // leave a truncated state behind.
        PartFile part (target);
        bool written = false;
        {
            juce::FileOutputStream stream (part.file());
            written = stream.openedOk() && stream.write (data.getData(), data.getSize());
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }
        if (! written || part.file().getSize() != static_cast<juce::int64> (data.getSize()))
            throw Failure { "cannot write " + target.getFullPathName() };
        if (const auto error = part.replaceTarget(); error.isNotEmpty())
            throw Failure { "cannot write " + target.getFullPathName() + " (" + error + ")" };
    }

    struct TimedMidi
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    std::vector<TimedMidi> readMidiControllers (const juce::File& file, double sampleRate)
    {
        juce::FileInputStream stream (file);
        if (file.isDirectory() || ! stream.openedOk())
            throw Failure { "cannot read MIDI file: " + file.getFullPathName() };
        juce::MidiFile midiFile;
        if (! midiFile.readFrom (stream))
            throw Failure { "not a standard MIDI file: " + file.getFullPathName() };
        midiFile.convertTimestampTicksToSeconds();

        std::vector<TimedMidi> events;
        for (int t = 0; t < midiFile.getNumTracks(); ++t)
            for (const auto* holder : *midiFile.getTrack (t))
            {
                const auto& message = holder->message;
                if (message.isPitchWheel() || (message.isController() && message.getControllerNumber() == 1))
                    events.push_back ({ static_cast<juce::int64> (std::llround (message.getTimeStamp() * sampleRate)), message });
            }
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
        return events;
    }

    void run (const Options& options, const std::function<void (double)>& progress)
    {
        QuelvaneProcessor processor;

        // Everything typed is checked before any file is read or written.
        std::vector<ResolvedSetting> settings;
        for (const auto& setting : options.parameters)
            settings.push_back (resolve (processor, setting));
        std::vector<std::pair<double, ResolvedSetting>> automationTimes;
        for (const auto& point : options.automation)
            automationTimes.push_back ({ point.seconds, resolve (processor, point.setting) });
        const int program = options.program.isNotEmpty() ? programIndexFor (options.program) : -1;
        // The editor's product name, so the tool and the plug-in share one presets folder.
        vexo_ui::PresetStore presets (processor, "Quelvane", options.presetsDir);
        checkPresetNames (presets, options);
        checkWhereResultsGo (options);

        const auto inputFile = openWav (options.input, "input");
        const auto input = readAll (inputFile);
        const double sampleRate = inputFile.reader->sampleRate;
        const int channels = input.getNumChannels();
        const int bits = options.bitsPerSample != 0 ? options.bitsPerSample : bitsFollowing (*inputFile.reader);

        juce::AudioBuffer<float> sidechain;
        if (options.sidechain != juce::File())
        {
            const auto sidechainFile = openWav (options.sidechain, "sidechain");
            if (std::abs (sidechainFile.reader->sampleRate - sampleRate) > 1e-6)
                throw Failure { "sidechain sample rate " + juce::String (sidechainFile.reader->sampleRate) + " differs from the input's "
                                + juce::String (sampleRate) + ": " + options.sidechain.getFullPathName() };
            sidechain = readAll (sidechainFile);
        }

        const auto midiEvents = options.midi != juce::File() ? readMidiControllers (options.midi, sampleRate) : std::vector<TimedMidi> {};

        const juce::int64 inputLength = input.getNumSamples();
        const juce::int64 total = inputLength + static_cast<juce::int64> (std::llround (options.tailSeconds * sampleRate));
        if (total >= (static_cast<juce::int64> (1) << 31))
            throw Failure { "input plus tail is too long: " + options.input.getFullPathName() };

        const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);
        layout.inputBuses.add (sidechain.getNumChannels() > 0 ? juce::AudioChannelSet::canonicalChannelSet (sidechain.getNumChannels())
                                                              : juce::AudioChannelSet::disabled());
        if (! processor.setBusesLayout (layout))
            throw Failure { "the processor refused the channel layout" };

        // Opened before the state and preset are saved, so an output that cannot be written stops
        // the run with nothing changed.
        WavWriter writer (options.output, sampleRate, channels, bits, total);

        if (options.stateIn != juce::File())
            loadState (processor, options.stateIn);
        if (options.preset)
            if (const auto result = presets.loadUserPreset (*options.preset); result.failed())
                throw Failure { "cannot load preset \"" + *options.preset + "\" (" + presets.fileFor (*options.preset).getFullPathName()
                                + "): " + result.getErrorMessage() };
        if (program >= 0)
            processor.setCurrentProgram (program);
        for (const auto& setting : settings)
            apply (setting);

        std::vector<std::pair<juce::int64, ResolvedSetting>> automation;
        for (const auto& [seconds, setting] : automationTimes)
            automation.push_back ({ static_cast<juce::int64> (std::llround (seconds * sampleRate)), setting });
        std::stable_sort (automation.begin(), automation.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        if (options.stateOut != juce::File())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            writeFileAtomically (options.stateOut, state);
        }
        if (options.savePreset)
            if (const auto result = presets.saveUserPreset (*options.savePreset, options.overwritePreset); result.failed())
                throw Failure { "cannot save preset \"" + *options.savePreset + "\" (" + presets.fileFor (*options.savePreset).getFullPathName()
                                + "): " + result.getErrorMessage() };

        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
        processor.prepareToPlay (sampleRate, options.blockSize);

        const int bufferChannels = juce::jmax (channels + sidechain.getNumChannels(), channels);
        juce::AudioBuffer<float> block (bufferChannels, options.blockSize);
        juce::MidiBuffer midi;
        size_t nextAutomation = 0, nextMidi = 0;

        for (juce::int64 position = 0; position < total;)
        {
            while (nextAutomation < automation.size() && automation[nextAutomation].first <= position)
                apply (automation[nextAutomation++].second);

            // Blocks end where the next automation point starts, so it lands between blocks.
            juce::int64 end = juce::jmin (total, position + options.blockSize);
            if (nextAutomation < automation.size())
                end = juce::jmin (end, automation[nextAutomation].first);
            const int n = static_cast<int> (end - position);

            block.setSize (bufferChannels, n, false, false, true);
            block.clear();
            for (int c = 0; c < channels; ++c)
                if (position < inputLength)
                    block.copyFrom (c, 0, input, c, static_cast<int> (position),
                                    static_cast<int> (juce::jmin<juce::int64> (n, inputLength - position)));
            for (int c = 0; c < sidechain.getNumChannels(); ++c)
                if (position < sidechain.getNumSamples())
                    block.copyFrom (channels + c, 0, sidechain, c, static_cast<int> (position),
                                    static_cast<int> (juce::jmin<juce::int64> (n, sidechain.getNumSamples() - position)));

            midi.clear();
            while (nextMidi < midiEvents.size() && midiEvents[nextMidi].sample < end)
            {
                const auto& event = midiEvents[nextMidi++];
                midi.addEvent (event.message, static_cast<int> (juce::jmax<juce::int64> (0, event.sample - position)));
            }

            processor.processBlock (block, midi);
            writer.write (block, n);

            position = end;
            if (progress)
                progress (static_cast<double> (position) / static_cast<double> (total));
        }
        processor.releaseResources();
        writer.finish();
    }
} // namespace

juce::String readWavStream (std::unique_ptr<juce::InputStream> stream, const juce::File& file,
                            juce::AudioBuffer<float>& samples, double& sampleRate)
{
    try
    {
        const auto wav = openWavStream (std::move (stream), file, "input");
        samples = readAll (wav);
        sampleRate = wav.reader->sampleRate;
        return {};
    }
    catch (const Failure& failure)
    {
        return failure.message;
    }
}

RenderResult renderOffline (const Options& options, const std::function<void (double)>& progress)
{
    try
    {
        run (options, progress);
        return {};
    }
    catch (const Failure& failure)
    {
        return { failure.message, failure.status };
    }
}

juce::String parameterList()
{
    QuelvaneProcessor processor;
    std::vector<juce::StringArray> rows;
    int widths[3] {};
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            rows.push_back ({ ranged->getParameterID(), ranged->getName (100), rangeText (*ranged), "default " + defaultText (*ranged) });
            for (int column = 0; column < 3; ++column)
                widths[column] = juce::jmax (widths[column], rows.back()[column].length());
        }

    juce::String text;
    for (const auto& row : rows)
        text << row[0].paddedRight (' ', widths[0] + 2) << row[1].paddedRight (' ', widths[1] + 2)
             << row[2].paddedRight (' ', widths[2] + 2) << row[3] << "\n";
    return text;
}

juce::String programList()
{
    QuelvaneProcessor processor;
    juce::String text;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        text << juce::String (i).paddedLeft (' ', 2) << "  " << processor.getProgramName (i) << "\n";
    return text;
}

void removeUnfinishedFilesOnInterrupt()
{
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction previous
        {
        };
        if (::sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = removeUnfinishedAndEnd;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }
}

} // namespace quelvane::render
