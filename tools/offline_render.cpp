/*
 * Renders an audio file through a QuelvaneProcessor offline, and lists its parameters and factory
 * programs as text. renderOffline calls run, which checks every typed setting, program, preset
 * name, output path and format before reading input. It then reads input, sidechain and MIDI, sets
 * the bus layout, opens the output, applies state, preset, program and settings, saves state and
 * preset, and processes in blocks, applying automation between blocks and stopping early once the
 * tail goes quiet. Errors travel as thrown Failure values, which renderOffline turns into a
 * message and exit status. Files being written pass through PartFile, whose paths sit in fixed
 * slots so the interrupt handler can delete them.
 */
#include "offline_render.h"

#include "audio_files.h"
#include "command_line.h"
#include "exact_float.h"

#include "factory_programs.h"
#include "parameter_catalogue.h"
#include "preset_store.h"
#include "quelvane_processor.h"
#include "state_hardening.h"
#include "state_persistence.h"

#include <juce_audio_basics/juce_audio_basics.h>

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
    // Thrown by every check in this file. The status defaults to failed, and usageError marks
    // mistakes in what was typed.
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
        // taken claims a slot between PartFile objects. ready is set only after the path has been
        // copied in, so the handler never reads half a path.
        std::atomic<bool> taken { false }, ready { false };
        char path[4096] {};
    };
    // Lock-free atomics can be read inside a signal handler.
    static_assert (std::atomic<bool>::is_always_lock_free);
    // Only two slots exist: a PartFile that finds none claimed gets no slot, and its file is not
    // removed by the handler.
    UnfinishedSlot unfinishedSlots[2];

    void removeUnfinishedAndEnd (int signalNumber)
    {
        // Only slots marked ready are unlinked; the handler uses nothing that allocates.
        for (auto& slot : unfinishedSlots)
            if (slot.ready.load())
                ::unlink (slot.path);
        // Ending by the signal itself tells a calling shell or script that the user stopped it.
        std::signal (signalNumber, SIG_DFL);
        // The default action is restored first, so this raise ends the process instead of
        // re-entering the handler.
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
            // The path is stored only if it fits in the buffer together with its terminator.
            // Otherwise, or when both slots are taken, slot stays null.
            const auto path = temp.getFile().getFullPathName().toStdString();
            for (auto& candidate : unfinishedSlots)
            {
                bool expected = false;
                if (path.size() < sizeof (candidate.path) && candidate.taken.compare_exchange_strong (expected, true))
                {
                    std::memcpy (candidate.path, path.c_str(), path.size() + 1);
                    // ready is set after the memcpy and after taken is won, so the handler sees
                    // either no path or a whole one.
                    candidate.ready = true;
                    slot = &candidate;
                    break;
                }
            }
        }

        ~PartFile()
        {
            // After a successful replaceTarget the temporary path no longer exists, so this
            // removes only a file that never replaced its target. The slot's ready flag is cleared
            // before taken releases it.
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
            // Returns an empty string on success, otherwise the text for errno.
            if (::rename (file().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
                return {};
            return std::strerror (errno);
        }

    private:
        juce::File target;
        juce::TemporaryFile temp;
        // Null when no slot was free or the path was too long.
        UnfinishedSlot* slot = nullptr;

        JUCE_DECLARE_NON_COPYABLE (PartFile)
    };

    //==============================================================================
    AudioData readStandardInput()
    {
        juce::MemoryOutputStream bytes;
        char buffer[65536];
        // The whole of standard input is read into memory before decoding. ferror tells a read
        // error apart from a normal end of file.
        for (size_t got; (got = std::fread (buffer, 1, sizeof (buffer), stdin)) > 0;)
            bytes.write (buffer, got);
        if (std::ferror (stdin))
            throw Failure { "cannot read standard input (" + juce::String (std::strerror (errno)) + ")" };
        AudioData audio;
        auto stream = std::make_unique<juce::MemoryInputStream> (bytes.getMemoryBlock(), true);
        if (const auto error = readAudioStream (std::move (stream), juce::File ("/dev/stdin"), "input", audio); error.isNotEmpty())
            throw Failure { error };
        return audio;
    }

    AudioData readAudio (const juce::File& file, const juce::String& role)
    {
        // Checked in order: folder, missing file, then unopenable file, each with its own message.
        if (file.isDirectory())
            throw Failure { role + " file is a folder: " + file.getFullPathName() };
        if (! file.existsAsFile())
            throw Failure { role + " file not found: " + file.getFullPathName() };
        auto stream = file.createInputStream();
        if (stream == nullptr)
            throw Failure { "cannot read " + role + " file: " + file.getFullPathName() };
        AudioData audio;
        if (const auto error = readAudioStream (std::move (stream), file, role, audio); error.isNotEmpty())
            throw Failure { error };
        return audio;
    }

    // The output as the library writes it, into a part file renamed over the target when complete.
    class AudioOutput
    {
    public:
        // To standard output, the whole file is made in the temporary folder first: the library
        // writes the header's sizes last.
        AudioOutput (const juce::File& target, bool toStandardOutput, const OutputFormat& format, double rate, int channels, int bits,
                     juce::int64 frames)
            : part (toStandardOutput ? juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelvane-render.wav") : target),
              name (toStandardOutput ? juce::String ("standard output") : target.getFullPathName()),
              toStdout (toStandardOutput)
        {
            // The stream opens the part file, not the target. A throw from here on leaves the
            // target untouched, and the part file is deleted by its destructor.
            auto stream = std::make_unique<juce::FileOutputStream> (part.file());
            if (stream->failedToOpen())
                throw Failure { "cannot write output file: " + name + " (" + stream->getStatus().getErrorMessage() + ")" };
            // frames is the total length planned for the render.
            writer = std::make_unique<AudioFileWriter> (std::move (stream), format, rate, channels, bits, frames);
            if (const auto error = writer->error(); error.isNotEmpty())
                throw Failure { "cannot write output file: " + name + " (" + error + ")" };
        }

        void write (const juce::AudioBuffer<float>& block, int numSamples)
        {
            if (const auto error = writer->write (block, numSamples); error.isNotEmpty())
                throw Failure { "writing the output failed: " + name + " (" + error + ")" };
        }

        void finish()
        {
            // finish reports how many bytes the writer produced, which is compared with the file's
            // size on disk once the writer has closed it.
            juce::int64 bytes = 0;
            if (const auto error = writer->finish (bytes); error.isNotEmpty())
                throw Failure { "writing the output failed: " + name + " (" + error + ")" };
            // Closed before the check: a full disk shows as a shorter file.
            writer.reset();
            if (part.file().getSize() != bytes)
                throw Failure { "writing the output failed: " + name };
            if (toStdout)
            {
                // For standard output nothing is renamed: the temporary file is copied out, then
                // deleted by PartFile's destructor.
                copyToStandardOutput();
                return;
            }
            if (const auto error = part.replaceTarget(); error.isNotEmpty())
                throw Failure { "cannot write output file: " + name + " (" + error + ")" };
        }

    private:
        // Members are destroyed in reverse order, so the writer is destroyed before part.
        PartFile part; // declared first: the writer closes its file before the file is removed
        juce::String name;
        bool toStdout;
        std::unique_ptr<AudioFileWriter> writer;

        void copyToStandardOutput()
        {
            juce::FileInputStream in (part.file());
            char buffer[65536];
            bool written = in.openedOk();
            // Copying stops at the first short fwrite; the final fflush is checked as well.
            for (int got; written && (got = in.read (buffer, sizeof (buffer))) > 0;)
                written = std::fwrite (buffer, 1, static_cast<size_t> (got), stdout) == static_cast<size_t> (got);
            if (! written || std::fflush (stdout) != 0)
                throw Failure { "writing the output failed: " + name + " (" + juce::String (std::strerror (errno)) + ")" };
        }
    };

    //==============================================================================
    // The shortest decimal that reads back as the same 32-bit value, so a listed end is accepted.
    juce::String shortestText (float value)
    {
        char text[64] {};
        // Tries 0 to 9 decimals and keeps the first text that parses back to the identical float.
        // Example: 0.2f gives "0" (fails), then "0.2" (matches). If nothing matches, the 9-decimal
        // text is returned.
        for (int decimals = 0; decimals <= 9; ++decimals)
        {
            std::snprintf (text, sizeof (text), "%.*f", decimals, static_cast<double> (value));
            if (const auto back = parseNumber (text); back && exactlySame (static_cast<float> (*back), value)) // reads back as this very float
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
        // Choice parameters show their choice texts in place of a numeric range.
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
            return choice->choices.joinIntoString (", ");
        const auto& range = parameter.getNormalisableRange();
        return withUnit (shortestText (range.start) + " to " + shortestText (range.end), parameter);
    }

    juce::String defaultText (const juce::RangedAudioParameter& parameter)
    {
        // The normalised default is converted to a plain value; for a choice that value is rounded
        // to an index into its texts.
        const float plain = parameter.convertFrom0to1 (parameter.getDefaultValue());
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
            return choice->choices[juce::roundToInt (plain)];
        // The default comes back through the normalised range with float noise ("0.35000002"):
        // shown at the parameter's own step instead.
        const auto interval = parameter.getNormalisableRange().interval;
        // The number of decimals follows the step. Interval 0.01 gives ceil(2 − 1e-6) = 2,
        // interval 0.5 gives 1, interval 1 gives 0, and no interval gives 6; the result is clamped
        // to 0–9. The small epsilon stops an exact power of ten from gaining an extra digit.
        const int decimals = interval > 0.0f ? juce::jlimit (0, 9, static_cast<int> (std::ceil (-std::log10 (interval) - 1.0e-6))) : 6;
        char text[64] {};
        std::snprintf (text, sizeof (text), "%.*f", decimals, static_cast<double> (plain));
        auto shown = juce::String (text);
        // Trailing zeros and then a bare point are trimmed only when a point exists, so "0.350"
        // becomes "0.35" and "2.00" becomes "2", while "100" stays as it is.
        if (shown.containsChar ('.'))
            shown = shown.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return withUnit (shown, parameter);
    }

    juce::RangedAudioParameter& findParameter (QuelvaneProcessor& processor, const juce::String& id)
    {
        // Looked up by exact ID first. Failing that, a case-insensitive match only adds a hint to
        // the usage error (the last such match wins); it is never accepted.
        if (auto* parameter = processor.parameterTree().getParameter (id))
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
        // A choice's text matches case-insensitively against the trimmed value, and is converted
        // from its index.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter);
        if (choice != nullptr)
            for (int i = 0; i < choice->choices.size(); ++i)
                if (choice->choices[i].equalsIgnoreCase (setting.value.trim()))
                    return parameter.convertTo0to1 (static_cast<float> (i));

        // Choices named by numbers (plates 1 to 4) are those numbers only, as hosts see them: the
        // index behind them is not a second way of typing one.
        if (choice != nullptr && std::all_of (choice->choices.begin(), choice->choices.end(), [] (const auto& text) { return parseNumber (text).has_value(); }))
            throw usageError ("value \"" + setting.value + "\" is not valid for \"" + setting.id + "\" (" + rangeText (parameter) + ")");

        // Compared at the parameter's own precision: a typed "0.2" is a double just below the
        // 32-bit start of the range, yet both name the same end.
        const auto& range = parameter.getNormalisableRange();
        // fits rejects values that failed to parse or exceed the float range, so the cast below is
        // defined. Choice parameters with word texts may still be given by index within the range.
        const auto value = parseValueInUnit (setting.value, parameter.getLabel());
        const bool fits = value && std::abs (*value) <= std::numeric_limits<float>::max();
        const float typed = fits ? static_cast<float> (*value) : 0.0f;
        if (! fits || typed < range.start || typed > range.end)
        {
            const auto expected = choice != nullptr ? rangeText (parameter) + ", or its number " + shortestText (range.start) + " to " + shortestText (range.end)
                                                    : "range " + rangeText (parameter);
            throw usageError ("value \"" + setting.value + "\" is not valid for \"" + setting.id + "\" (" + expected + ")");
        }
        // Only in-range plain values reach the conversion to 0–1.
        return parameter.convertTo0to1 (typed);
    }

    struct ResolvedSetting
    {
        juce::RangedAudioParameter* parameter;
        float normalised;
    };

    ResolvedSetting resolve (QuelvaneProcessor& processor, const ParameterSetting& setting)
    {
        // Resolution throws on any bad ID or value, so run can resolve everything before touching
        // files.
        auto& parameter = findParameter (processor, setting.id);
        return { &parameter, normalisedValueFor (parameter, setting) };
    }

    void apply (const ResolvedSetting& setting)
    {
        // Each value is set inside its own begin/end gesture.
        setting.parameter->beginChangeGesture();
        setting.parameter->setValueNotifyingHost (setting.normalised);
        setting.parameter->endChangeGesture();
    }

    int programIndexFor (const juce::String& text)
    {
        if (const auto index = tools::factoryProgramFor (text))
            return *index;
        throw usageError ("unknown program \"" + text + "\": give its number, 0 to " + juce::String (factoryProgramCount - 1)
                          + ", or its name (quelvane-render --list-programs lists them)");
    }

    //==============================================================================
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        // An empty File means the option was not given, so it never counts as the same file.
        if (a == juce::File() || b == juce::File())
            return false;
        if (a == b)
            return true;
        // Hard links and links the path resolution could not see share the device and inode.
        struct stat sa
        {
        }, sb {};
        // If either stat fails, for example because the output does not exist yet, the files are
        // treated as different.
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
        // --save-state may name the --state file itself, since loadState reads it before
        // writeFileAtomically replaces it; it may not name any other file that is read.
        for (const auto& [file, role] : readFiles)
            if (sameFile (options.stateOut, file) && file != options.stateIn)
                throw usageError ("--save-state would overwrite the " + juce::String (role) + " file (" + file.getFullPathName() + ")");
        if (sameFile (options.stateOut, options.output))
            throw usageError ("--save-state and the output are the same file (" + options.output.getFullPathName() + ")");

        // These problems are Failures with status failed, not usage errors.
        auto checkWritable = [] (const juce::File& file, const juce::String& what) {
            if (file.isDirectory())
                throw Failure { "cannot write " + what + ": " + file.getFullPathName() + " is a folder" };
            if (! file.getParentDirectory().isDirectory())
                throw Failure { "cannot write " + what + ": " + file.getFullPathName() + " (no such folder)" };
        };
        // Standard output has no file to check.
        if (! options.outputToStdout)
            checkWritable (options.output, "output file");
        if (options.stateOut != juce::File())
            checkWritable (options.stateOut, "state file");
    }

    // The format the output's extension names, and the sample format typed for it, if it holds one.
    OutputFormat outputFormatIn (const Options& options)
    {
        // Standard output always gets the format that a .wav name picks.
        const auto format = outputFormatFor (options.outputToStdout ? juce::File ("/dev/stdout.wav") : options.output);
        if (! format)
        {
            juce::StringArray extensions;
            // The error message lists every extension of every known format.
            for (const auto& known : outputFormats())
                extensions.addTokens (known.extensions, " ", {});
            throw usageError ("cannot tell the output format from \"" + options.output.getFileName() + "\": end its name in ."
                              + extensions.joinIntoString (", .") + " (see --help)");
        }
        if (! bitsWritten (*format, options.bitsPerSample, 16))
            throw usageError (format->subtype != 0 ? juce::String (format->name) + " output takes no --bits"
                                                   : juce::String (format->name) + " output cannot hold --bits " + juce::String (options.bitsPerSample));
        return *format;
    }

    struct PresetNames
    {
        std::optional<juce::String> load, save; // as stored, when a preset of that name in another case exists
    };

    PresetNames checkPresetNames (const vexo_ui::PresetStore& presets, const Options& options)
    {
        auto checkName = [] (const juce::String& name) {
            // A name that sanitizes to nothing is rejected.
            if (vexo_ui::PresetStore::sanitizeName (name).isEmpty())
                throw usageError ("\"" + name + "\" is not a valid preset name");
        };
        // Names are matched in any case, as the preset bar lists them.
        auto stored = [&presets] (const juce::String& name) {
            // An exact match is preferred, then a case-insensitive one; with neither, the name is
            // kept as typed.
            for (const auto& existing : presets.listUserPresets())
                if (existing == name)
                    return existing;
            for (const auto& existing : presets.listUserPresets())
                if (existing.equalsIgnoreCase (name))
                    return existing;
            return name;
        };
        PresetNames names;
        if (options.preset)
        {
            checkName (*options.preset);
            names.load = stored (*options.preset);
            // The preset to load must exist under its stored name.
            if (! presets.userPresetExists (*names.load))
                throw usageError ("no user preset named \"" + *options.preset + "\" in " + presets.presetsDir().getFullPathName());
        }
        if (options.savePreset)
        {
            checkName (*options.savePreset);
            names.save = stored (*options.savePreset);
            // Saving over an existing preset file needs --overwrite-preset.
            if (presets.fileFor (*names.save).exists() && ! options.overwritePreset)
                throw usageError ("a preset named \"" + *names.save + "\" already exists ("
                                  + presets.fileFor (*names.save).getFullPathName() + "); --overwrite-preset replaces it");
        }
        return names;
    }

    void loadState (QuelvaneProcessor& processor, const juce::File& file)
    {
        const auto named = ": " + file.getFullPathName();
        juce::MemoryBlock block;
        // A missing or unreadable file gives the same message.
        if (! file.existsAsFile() || ! file.loadFileAsData (block))
            throw Failure { "cannot read state file" + named };
        // The size limit is checked before any parsing.
        if (block.getSize() > static_cast<size_t> (maxStateBytes))
            throw Failure { "state file rejected, larger than 1 MiB" + named };
        // The processor rejects bad states silently, as hosts expect; check first to say why.
        auto xml = vexo_ui::sanitizeStateXml (block.getData(), static_cast<int> (block.getSize()), maxStateBytes);
        if (xml == nullptr)
            throw Failure { "state file rejected, not a valid, finite Quelvane state block" + named };
        if (! xml->hasTagName ("Quelvane"))
            throw Failure { "state file rejected, it holds a state of another kind (" + xml->getTagName() + ")" + named };
        // The processor receives the original bytes; the sanitized XML is used only for the checks
        // above.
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
            // The stream is flushed and its status checked inside this scope. It closes at the
            // closing brace, before the size on disk is compared.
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
        // Timestamps are converted to seconds, then rounded to sample positions at the input's
        // rate.
        midiFile.convertTimestampTicksToSeconds();

        std::vector<TimedMidi> events;
        for (int t = 0; t < midiFile.getNumTracks(); ++t)
            for (const auto* holder : *midiFile.getTrack (t))
            {
                const auto& message = holder->message;
                // Only pitch-wheel messages and controller 1 are kept; every other event is
                // dropped.
                if (message.isPitchWheel() || (message.isController() && message.getControllerNumber() == 1))
                    events.push_back ({ static_cast<juce::int64> (std::llround (message.getTimeStamp() * sampleRate)), message });
            }
        // Tracks are appended in order and the sort is stable, so events at the same sample keep
        // their file and track order.
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
        return events;
    }

    // The switches an input file needs to be heard, unless the user set them.
    std::vector<ParameterSetting> switchesFor (const Options& options)
    {
        auto typed = [&options] (const char* id) {
            const auto named = [id] (const ParameterSetting& s) { return s.id == id; };
            // A switch counts as typed if its ID appears in a plain setting or in any automation
            // point.
            return std::any_of (options.parameters.begin(), options.parameters.end(), named)
                   || std::any_of (options.automation.begin(), options.automation.end(), [&] (const Automation& a) { return named (a.setting); });
        };
        std::vector<ParameterSetting> switches;
        // Giving a sidechain file adds scOn = "On", and a MIDI file adds midiOn = "On", unless the
        // user set that parameter.
        if (options.sidechain != juce::File() && ! typed (param::scOn.id()))
            switches.push_back ({ param::scOn.id(), "On" });
        if (options.midi != juce::File() && ! typed (param::midiOn.id()))
            switches.push_back ({ param::midiOn.id(), "On" });
        return switches;
    }

    juce::String decibels (float level)
    {
        // The -200 dB floor makes silence print as "-200 dBFS" instead of minus infinity.
        return juce::String (juce::roundToInt (juce::Decibels::gainToDecibels (level, -200.0f))) + " dBFS";
    }

    void run (const Options& options, const std::function<void (double)>& progress, juce::StringArray& warnings)
    {
        QuelvaneProcessor processor;

        // Everything typed is checked before any file is read or written.
        std::vector<ResolvedSetting> settings;
        // The automatic switches come first, then the typed settings, and apply runs in this same
        // order.
        for (const auto& setting : switchesFor (options))
            settings.push_back (resolve (processor, setting));
        for (const auto& setting : options.parameters)
            settings.push_back (resolve (processor, setting));
        struct TimedSetting
        {
            double seconds;
            ResolvedSetting setting;
            juce::String typed;
        };
        std::vector<TimedSetting> automationTimes;
        for (const auto& point : options.automation)
            automationTimes.push_back ({ point.seconds, resolve (processor, point.setting), point.setting.id + "=" + point.setting.value });
        // -1 means no program was given.
        const int program = options.program.isNotEmpty() ? programIndexFor (options.program) : -1;
        // The editor's product name, so the tool and the plug-in share one presets folder.
        vexo_ui::PresetStore presets (processor, "Quelvane", options.presetsDir);
        // Preset names, result paths and the output format are all checked before any audio is
        // read.
        const auto presetNames = checkPresetNames (presets, options);
        checkWhereResultsGo (options);
        const auto format = outputFormatIn (options);

        const auto input = options.inputFromStdin ? readStandardInput() : readAudio (options.input, "input");
        const double sampleRate = input.sampleRate;
        const int channels = input.samples.getNumChannels();
        // A format with a fixed depth or a typed --bits overrides the input file's own bit depth.
        const int bits = *bitsWritten (format, options.bitsPerSample, input.bitsPerSample);

        juce::AudioBuffer<float> sidechain;
        if (options.sidechain != juce::File())
        {
            auto sidechainAudio = readAudio (options.sidechain, "sidechain");
            // The sample rates must match within 1e-6 Hz.
            if (std::abs (sidechainAudio.sampleRate - sampleRate) > 1e-6)
                throw Failure { "sidechain sample rate " + juce::String (sidechainAudio.sampleRate) + " differs from the input's "
                                + juce::String (sampleRate) + ": " + options.sidechain.getFullPathName() };
            sidechain = std::move (sidechainAudio.samples);
        }

        const auto midiEvents = options.midi != juce::File() ? readMidiControllers (options.midi, sampleRate) : std::vector<TimedMidi> {};

        const juce::int64 inputLength = input.samples.getNumSamples();
        if (inputLength == 0)
            warnings.add ("the input holds no audio: the output is the tail alone");
        // Without a typed tail the render stops once the output has gone quiet, at most after the
        // processor's own tail length.
        const bool untilQuiet = ! options.tailSeconds.has_value();
        const double longestTail = options.tailSeconds.value_or (processor.getTailLengthSeconds());
        // Example: a 96000-sample input at 48000 Hz with a 2.5 s tail gives 96000 + 120000 =
        // 216000 samples. Positions are later cast to int, hence the 2^31 limit.
        juce::int64 total = inputLength + static_cast<juce::int64> (std::llround (longestTail * sampleRate));
        if (total >= (static_cast<juce::int64> (1) << 31))
            throw Failure { "input plus tail is too long: " + (options.inputFromStdin ? juce::String ("standard input") : options.input.getFullPathName()) };

        const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);
        // The second input bus carries the sidechain's channels, or is disabled when there is no
        // sidechain.
        layout.inputBuses.add (sidechain.getNumChannels() > 0 ? juce::AudioChannelSet::canonicalChannelSet (sidechain.getNumChannels())
                                                              : juce::AudioChannelSet::disabled());
        if (! processor.setBusesLayout (layout))
            throw Failure { "the processor refused the channel layout" };

        // Opened before the state and preset are saved, so an output that cannot be written stops
        // the run with nothing changed.
        AudioOutput writer (options.output, options.outputToStdout, format, sampleRate, channels, bits, total);

        // State, then preset, then program, then typed settings: each one overrides what came
        // before.
        if (options.stateIn != juce::File())
            loadState (processor, options.stateIn);
        if (presetNames.load)
            if (const auto result = presets.loadUserPreset (*presetNames.load); result.failed())
                throw Failure { "cannot load preset \"" + *presetNames.load + "\" (" + presets.fileFor (*presetNames.load).getFullPathName()
                                + "): " + result.getErrorMessage() };
        if (program >= 0)
            processor.setCurrentProgram (program);
        for (const auto& setting : settings)
            apply (setting);

        std::vector<std::pair<juce::int64, const TimedSetting*>> automation;
        for (const auto& point : automationTimes)
            automation.push_back ({ static_cast<juce::int64> (std::llround (point.seconds * sampleRate)), &point });
        // The sort is stable, so points at the same sample are applied in the order they were
        // typed.
        std::stable_sort (automation.begin(), automation.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        // State and preset are saved after every setting is applied and before any audio is
        // processed, so they hold the render's starting state.
        if (options.stateOut != juce::File())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            writeFileAtomically (options.stateOut, state);
        }
        if (presetNames.save)
            if (const auto result = presets.saveUserPreset (*presetNames.save, options.overwritePreset); result.failed())
                throw Failure { "cannot save preset \"" + *presetNames.save + "\" (" + presets.fileFor (*presetNames.save).getFullPathName()
                                + "): " + result.getErrorMessage() };

        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
        processor.prepareToPlay (sampleRate, options.blockSize);

        // The input channels come first in the buffer, and the sidechain channels follow at index
        // channels onward.
        const int bufferChannels = juce::jmax (channels + sidechain.getNumChannels(), channels);
        juce::AudioBuffer<float> block (bufferChannels, options.blockSize);
        juce::MidiBuffer midi;
        size_t nextAutomation = 0, nextMidi = 0;
        const auto quietNeeded = static_cast<juce::int64> (std::llround (quietSeconds * sampleRate));
        juce::int64 quietRun = 0;
        bool wentQuiet = false;
        // The loudest sample of the last 10 ms, to tell a tail cut short.
        const auto endWindow = static_cast<juce::int64> (std::llround (0.01 * sampleRate));
        float endPeak = 0.0f;

        for (juce::int64 position = 0; position < total;)
        {
            // Every point at or before the current position is applied before the block is
            // processed.
            while (nextAutomation < automation.size() && automation[nextAutomation].first <= position)
                apply (automation[nextAutomation++].second->setting);

            // Blocks end where the next automation point starts, so it lands between blocks.
            juce::int64 end = juce::jmin (total, position + options.blockSize);
            if (nextAutomation < automation.size())
                end = juce::jmin (end, automation[nextAutomation].first);
            const int n = static_cast<int> (end - position);

            // Resizing avoids reallocation, and the block is cleared, so past the end of the input
            // or sidechain it holds silence; near the end, only the remaining samples are copied.
            block.setSize (bufferChannels, n, false, false, true);
            block.clear();
            for (int c = 0; c < channels; ++c)
                if (position < inputLength)
                    block.copyFrom (c, 0, input.samples, c, static_cast<int> (position),
                                    static_cast<int> (juce::jmin<juce::int64> (n, inputLength - position)));
            for (int c = 0; c < sidechain.getNumChannels(); ++c)
                if (position < sidechain.getNumSamples())
                    block.copyFrom (channels + c, 0, sidechain, c, static_cast<int> (position),
                                    static_cast<int> (juce::jmin<juce::int64> (n, sidechain.getNumSamples() - position)));

            midi.clear();
            while (nextMidi < midiEvents.size() && midiEvents[nextMidi].sample < end)
            {
                const auto& event = midiEvents[nextMidi++];
                // Events before end go into this block at their offset from position, clamped at
                // 0.
                midi.addEvent (event.message, static_cast<int> (juce::jmax<juce::int64> (0, event.sample - position)));
            }

            processor.processBlock (block, midi);

            // Quiet detection runs only without a typed tail and only after the input ends. It
            // counts consecutive samples whose loudest channel is below quietLevel. When the run
            // reaches quietNeeded, the block is cut after that sample, total shrinks to match, and
            // the loop ends.
            int kept = n;
            for (int i = 0; i < n; ++i)
            {
                float peak = 0.0f;
                for (int c = 0; c < channels; ++c)
                    peak = juce::jmax (peak, std::abs (block.getSample (c, i)));
                if (untilQuiet && position + i >= inputLength)
                {
                    quietRun = peak < quietLevel ? quietRun + 1 : 0;
                    if (quietRun >= quietNeeded)
                    {
                        kept = i + 1;
                        wentQuiet = true;
                        total = position + kept;
                        break;
                    }
                }
                // endPeak covers the last endWindow samples before total.
                if (position + i >= total - endWindow)
                    endPeak = juce::jmax (endPeak, peak);
            }
            writer.write (block, kept);

            position += kept;
            if (progress)
                progress (wentQuiet ? 1.0 : static_cast<double> (position) / static_cast<double> (total));
        }
        processor.releaseResources();
        writer.finish();

        // A quiet-detection render counts as cut if it never went quiet. A typed tail counts as
        // cut unless it is zero, so --tail 0 never warns.
        const bool cut = untilQuiet ? ! wentQuiet : *options.tailSeconds > 0.0;
        if (cut && endPeak > loudEnd)
            warnings.add ("the tail ends at " + decibels (endPeak) + ", cut short: a longer --tail lets it ring out"
                          + (untilQuiet ? juce::String() : ", and without --tail it lasts until the output is quiet"));
        // Automation points never reached during the loop each get a warning.
        for (auto i = nextAutomation; i < automation.size(); ++i)
            warnings.add ("--automate " + automation[i].second->typed + "@" + juce::String (automation[i].second->seconds) + " is at or after the end of the render ("
                          + juce::String (static_cast<double> (total) / sampleRate, 3) + " s), so it changes nothing");
    }
} // namespace

RenderResult renderOffline (const Options& options, const std::function<void (double)>& progress)
{
    RenderResult result;
    // Only Failure is caught; any other exception passes to the caller.
    try
    {
        run (options, progress, result.warnings);
    }
    catch (const Failure& failure)
    {
        result.error = failure.message;
        result.status = failure.status;
    }
    return result;
}

juce::String parameterList()
{
    // A fresh processor supplies the parameter list; only ranged parameters are listed.
    QuelvaneProcessor processor;
    std::vector<juce::StringArray> rows;
    int widths[3] {};
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            rows.push_back ({ ranged->getParameterID(), ranged->getName (100), rangeText (*ranged), "default " + defaultText (*ranged) });
            // Column widths come from the longest entry in each of the first three columns, plus
            // two spaces of padding.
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
        // A signal that is already ignored is left ignored.
        if (::sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        // The handler deletes ready part files and then ends the process by the same signal.
        action.sa_handler = removeUnfinishedAndEnd;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }
}

} // namespace quelvane::render
