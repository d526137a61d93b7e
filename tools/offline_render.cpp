#include "offline_render.h"

#include "factory_programs.h"
#include "preset_store.h"
#include "quelvane_processor.h"
#include "state_hardening.h"
#include "state_persistence.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace quelvane::render
{

namespace
{
    struct Failure
    {
        juce::String message;
    };

    // The framework's reader allocates each metadata chunk at the size its header claims, so a few
    // corrupt bytes could ask for gigabytes: every chunk but the audio data must fit in the file.
    bool chunksFitTheFile (juce::InputStream& in)
    {
        const auto total = in.getTotalLength();
        const auto start = in.getPosition();
        if (total < 12)
            return true; // too short to be a WAV file: the reader says so
        char riff[4] {}, wave[4] {};
        in.read (riff, 4);
        in.readInt();
        in.read (wave, 4);
        bool fits = true;
        if ((std::memcmp (riff, "RIFF", 4) == 0 || std::memcmp (riff, "RF64", 4) == 0) && std::memcmp (wave, "WAVE", 4) == 0)
        {
            while (in.getPosition() + 8 <= total)
            {
                char id[4] {};
                in.read (id, 4);
                const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (in.readInt()));
                const auto remaining = total - in.getPosition();
                if (size > remaining)
                {
                    // The audio data may be longer than the file (RF64 or a cut-off recording): the
                    // frame count is checked against the file when it is read.
                    fits = std::memcmp (id, "data", 4) == 0;
                    break;
                }
                in.setPosition (in.getPosition() + size + (size & 1));
            }
        }
        in.setPosition (start);
        return fits;
    }

    std::unique_ptr<juce::AudioFormatReader> openWavStream (std::unique_ptr<juce::InputStream> stream,
                                                            const juce::File& file, const juce::String& role)
    {
        if (stream != nullptr && ! chunksFitTheFile (*stream))
            throw Failure { role + " file is damaged: a chunk is longer than the file: " + file.getFullPathName() };
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));
        if (reader == nullptr)
            throw Failure { role + " file is not a readable WAV file: " + file.getFullPathName() };
        if (reader->numChannels < 1 || reader->numChannels > 2)
            throw Failure { role + " file must be mono or stereo, not " + juce::String (reader->numChannels) + " channels" };
        if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
            throw Failure { role + " file has an unsupported sample rate: " + juce::String (reader->sampleRate) };
        return reader;
    }

    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file, const juce::String& role)
    {
        if (! file.existsAsFile())
            throw Failure { role + " file not found: " + file.getFullPathName() };
        auto stream = file.createInputStream();
        if (stream == nullptr)
            throw Failure { "cannot read " + role + " file: " + file.getFullPathName() };
        return openWavStream (std::move (stream), file, role);
    }

    juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
    {
        constexpr juce::int64 maxSamples = static_cast<juce::int64> (1) << 31;
        if (reader.lengthInSamples >= maxSamples)
            throw Failure { "input file is too long" };
        // A header can promise any length; every frame takes at least a byte of the file, so a
        // few corrupt bytes cannot ask for gigabytes.
        const auto fileBytes = reader.input != nullptr ? reader.input->getTotalLength() : -1;
        if (fileBytes >= 0 && reader.lengthInSamples > fileBytes)
            throw Failure { "WAV file is shorter than its header says" };
        juce::AudioBuffer<float> buffer (static_cast<int> (reader.numChannels), static_cast<int> (reader.lengthInSamples));
        if (! reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
            throw Failure { "reading the WAV data failed" };
        return buffer;
    }

    juce::RangedAudioParameter& findParameter (QuelvaneProcessor& processor, const juce::String& id)
    {
        if (auto* parameter = processor.parameters.getParameter (id))
            return *parameter;
        throw Failure { "unknown parameter \"" + id + "\"" };
    }

    // Plain value for a parameter: a number in its range, or one of a choice's texts.
    float normalisedValueFor (juce::RangedAudioParameter& parameter, const ParameterSetting& setting)
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            for (int i = 0; i < choice->choices.size(); ++i)
                if (choice->choices[i].equalsIgnoreCase (setting.value))
                    return parameter.convertTo0to1 (static_cast<float> (i));

        const auto text = setting.value.trim();
        const double value = text.getDoubleValue();
        const auto& range = parameter.getNormalisableRange();
        if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE") || ! std::isfinite (value)
            || value < range.start || value > range.end)
            throw Failure { "value \"" + setting.value + "\" is not valid for \"" + setting.id + "\" (range "
                            + juce::String (range.start) + " to " + juce::String (range.end) + ")" };
        return parameter.convertTo0to1 (static_cast<float> (value));
    }

    void apply (QuelvaneProcessor& processor, const ParameterSetting& setting)
    {
        auto& parameter = findParameter (processor, setting.id);
        const float normalised = normalisedValueFor (parameter, setting);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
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
        throw Failure { "unknown program \"" + text + "\" (0-22 or a program name)" };
    }

    void loadState (QuelvaneProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock block;
        if (! file.existsAsFile() || ! file.loadFileAsData (block))
            throw Failure { "cannot read state file: " + file.getFullPathName() };
        if (block.getSize() > static_cast<size_t> (maxStateBytes))
            throw Failure { "state file rejected: larger than 1 MiB" };
        // The processor rejects bad states silently, as hosts expect; check first to say why.
        auto xml = vexo_ui::sanitizeStateXml (block.getData(), static_cast<int> (block.getSize()), maxStateBytes);
        if (xml == nullptr)
            throw Failure { "state file rejected: not a valid, finite Quelvane state block" };
        if (! xml->hasTagName ("Quelvane"))
            throw Failure { "state file rejected: it holds a state of another kind (" + xml->getTagName() + ")" };
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    void writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
    {
        // Written, flushed and size-checked before it replaces the target, so a full disk cannot
        // leave a truncated state behind.
        juce::TemporaryFile temp (target);
        bool written = false;
        {
            juce::FileOutputStream stream (temp.getFile());
            written = stream.openedOk() && stream.write (data.getData(), data.getSize());
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }
        if (! written || temp.getFile().getSize() != static_cast<juce::int64> (data.getSize())
            || ! temp.overwriteTargetFileWithTemporary())
            throw Failure { "cannot write " + target.getFullPathName() };
    }

    struct TimedMidi
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    std::vector<TimedMidi> readMidiControllers (const juce::File& file, double sampleRate)
    {
        juce::FileInputStream stream (file);
        if (! stream.openedOk())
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
        auto reader = openWav (options.input, "input");
        const auto input = readAll (*reader);
        const double sampleRate = reader->sampleRate;
        const int channels = input.getNumChannels();

        juce::AudioBuffer<float> sidechain;
        if (options.sidechain != juce::File())
        {
            auto sidechainReader = openWav (options.sidechain, "sidechain");
            if (std::abs (sidechainReader->sampleRate - sampleRate) > 1e-6)
                throw Failure { "sidechain sample rate " + juce::String (sidechainReader->sampleRate)
                                + " differs from the input's " + juce::String (sampleRate) };
            sidechain = readAll (*sidechainReader);
        }

        const auto midiEvents = options.midi != juce::File() ? readMidiControllers (options.midi, sampleRate) : std::vector<TimedMidi> {};

        QuelvaneProcessor processor;
        const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);
        layout.inputBuses.add (sidechain.getNumChannels() > 0 ? juce::AudioChannelSet::canonicalChannelSet (sidechain.getNumChannels())
                                                              : juce::AudioChannelSet::disabled());
        if (! processor.setBusesLayout (layout))
            throw Failure { "the processor refused the channel layout" };

        // The editor's product name, so the tool and the plug-in share one presets folder.
        vexo_ui::PresetStore presets (processor, "Quelvane", options.presetsDir);

        if (options.stateIn != juce::File())
            loadState (processor, options.stateIn);
        if (options.preset)
            if (const auto result = presets.loadUserPreset (*options.preset); result.failed())
                throw Failure { result.getErrorMessage() };
        if (options.program.isNotEmpty())
            processor.setCurrentProgram (programIndexFor (options.program));
        for (const auto& setting : options.parameters)
            apply (processor, setting);

        // Validate every automation point before any work is done.
        std::vector<std::pair<juce::int64, ParameterSetting>> automation;
        for (const auto& point : options.automation)
        {
            auto& parameter = findParameter (processor, point.setting.id);
            juce::ignoreUnused (normalisedValueFor (parameter, point.setting));
            automation.push_back ({ static_cast<juce::int64> (std::llround (point.seconds * sampleRate)), point.setting });
        }
        std::stable_sort (automation.begin(), automation.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        if (options.stateOut != juce::File())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            writeFileAtomically (options.stateOut, state);
        }
        if (options.savePreset)
            if (const auto result = presets.saveUserPreset (*options.savePreset, options.overwritePreset); result.failed())
                throw Failure { result.getErrorMessage() };

        const juce::int64 inputLength = input.getNumSamples();
        const juce::int64 total = inputLength + static_cast<juce::int64> (std::llround (options.tailSeconds * sampleRate));
        if (total >= (static_cast<juce::int64> (1) << 31))
            throw Failure { "input plus tail is too long" };

        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
        processor.prepareToPlay (sampleRate, options.blockSize);

        juce::AudioBuffer<float> output (channels, static_cast<int> (total));
        const int bufferChannels = juce::jmax (channels + sidechain.getNumChannels(), channels);
        juce::AudioBuffer<float> block (bufferChannels, options.blockSize);
        juce::MidiBuffer midi;
        size_t nextAutomation = 0, nextMidi = 0;

        for (juce::int64 position = 0; position < total;)
        {
            while (nextAutomation < automation.size() && automation[nextAutomation].first <= position)
                apply (processor, automation[nextAutomation++].second);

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
            for (int c = 0; c < channels; ++c)
                output.copyFrom (c, static_cast<int> (position), block, c, 0, n);

            position = end;
            if (progress)
                progress (static_cast<double> (position) / static_cast<double> (total));
        }
        processor.releaseResources();

        juce::TemporaryFile temp (options.output);
        {
            auto stream = temp.getFile().createOutputStream();
            if (stream == nullptr)
                throw Failure { "cannot write output file: " + options.output.getFullPathName() };
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), options.bitsPerSample, {}, 0));
            if (writer == nullptr)
                throw Failure { "cannot create a WAV writer for the output" };
            stream.release(); // the writer owns it now
            if (! writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
                throw Failure { "writing the output failed: " + options.output.getFullPathName() };
        }
        if (! temp.overwriteTargetFileWithTemporary())
            throw Failure { "cannot write output file: " + options.output.getFullPathName() };
    }
} // namespace

juce::String readWavStream (std::unique_ptr<juce::InputStream> stream, const juce::File& file,
                            juce::AudioBuffer<float>& samples, double& sampleRate)
{
    try
    {
        const auto reader = openWavStream (std::move (stream), file, "input");
        samples = readAll (*reader);
        sampleRate = reader->sampleRate;
        return {};
    }
    catch (const Failure& failure)
    {
        return failure.message;
    }
}

juce::String renderOffline (const Options& options, const std::function<void (double)>& progress)
{
    try
    {
        run (options, progress);
        return {};
    }
    catch (const Failure& failure)
    {
        return failure.message;
    }
}

} // namespace quelvane::render
