#include "render_options.h"

#include "audio_files.h"

#include <cstdlib>
#include <map>

namespace quelvane::render
{

namespace
{
    std::optional<ParameterSetting> parseSetting (const juce::String& text)
    {
        const int equals = text.indexOfChar ('=');
        if (equals <= 0 || equals == text.length() - 1)
            return std::nullopt;
        return ParameterSetting { text.substring (0, equals).trim(), text.substring (equals + 1).trim() };
    }

    // The path as the system reads it: links and ".." resolved where they exist, not by text as
    // the framework's File does ("link/../a.wav" is not "a.wav" beside the link).
    std::optional<juce::File> fileFromArgument (const juce::String& typed)
    {
        const auto absolute = typed.startsWithChar ('/') ? typed : juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + typed;
        juce::StringArray parts;
        parts.addTokens (absolute, "/", {});
        parts.removeEmptyStrings (false);
        for (int existing = parts.size(); existing >= 0; --existing)
        {
            char* resolved = ::realpath (("/" + parts.joinIntoString ("/", 0, existing)).toRawUTF8(), nullptr);
            if (resolved == nullptr)
                continue;
            auto path = juce::String::fromUTF8 (resolved);
            std::free (resolved);
            for (int i = existing; i < parts.size(); ++i)
            {
                if (parts[i] == "." || parts[i] == "..")
                    return std::nullopt; // beyond a folder that does not exist
                path = path.trimCharactersAtEnd ("/") + "/" + parts[i];
            }
            return juce::File (path);
        }
        return std::nullopt;
    }

    bool isDecimalNumber (const juce::String& text)
    {
        auto p = text.getCharPointer();
        auto skipDigits = [&p] {
            int count = 0;
            for (; p.isDigit(); ++p)
                ++count;
            return count;
        };
        if (*p == '+' || *p == '-')
            ++p;
        int digits = skipDigits();
        if (*p == '.')
        {
            ++p;
            digits += skipDigits();
        }
        if (digits == 0)
            return false;
        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            if (skipDigits() == 0)
                return false;
        }
        return p.isEmpty();
    }
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The framework's reader stops quietly at the first stray character, so "0.5x" would pass.
    if (! isDecimalNumber (trimmed))
        return std::nullopt;
    const double value = trimmed.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

juce::String helpText()
{
    juce::String formats;
    for (const auto& format : outputFormats())
        formats << "  " << juce::String (format.name).paddedRight (' ', 12) << "." << juce::String (format.extensions).replace (" ", ", .")
                << (format.subtype != 0 ? juce::String() : format.float32 ? "  (--bits 16, 24 or 32)"
                                                                          : "  (--bits 16 or 24)")
                << "\n";

    return R"(quelvane-render: runs the Quelvane plate reverb offline over an audio file.

Usage: quelvane-render [options] INPUT OUTPUT
       quelvane-render --list-params | --list-programs | --help

The output has the input's sample rate and channel count (mono or stereo); the reverb
tail is rendered after the input. The output is written to a temporary file next to
OUTPUT and renamed into place only when complete; an interrupted render removes it.
OUTPUT may not be a folder, nor the input, sidechain, MIDI or state file.

Files: INPUT (and --sidechain) may be )"
           + readableFormatNames() + R"(.
OUTPUT's extension names the format written:
)" + formats
           + R"(
Options:
  --block N              host block size in samples (default 512, 1 to 65536)
  --tail SECONDS         silence rendered after the input for the tail (default 5)
  --bits 16|24|32        output sample format; 32 is floating point (default: as the
                         input, or the nearest the format holds; 8-bit input gives
                         16, 32-bit integer, floating-point and lossy input give 32)
  --state FILE           load a saved state (as a host would) before rendering
  --program N|NAME       select a factory program by number (0-22) or name
  --param ID=VALUE       set a parameter in plain units ("mix=0.5", "decay=4");
                         switches and choices also take their text ("sc_on=On",
                         "band1Material=Brass"); repeatable
  --automate ID=VALUE@SECONDS
                         change a parameter at that moment of the render, between
                         blocks, as host automation does; repeatable
  --sidechain FILE       audio fed to the sidechain input (mono or stereo, at the
                         input's sample rate); silence after it ends
  --midi FILE            standard MIDI file; its pitch-bend and modulation-wheel
                         events reach the processor at their times
  --save-state FILE      write the state after --state, --preset, --program and
                         --param are applied, before rendering
  --preset NAME          load a user preset (after --state, before --program)
  --save-preset NAME     save the settings as a user preset after all of them are
                         applied, before rendering; refuses to replace an existing
                         preset unless --overwrite-preset is given
  --overwrite-preset     let --save-preset replace a preset of the same name
  --presets-dir DIR      base folder of the user presets instead of the per-user
                         application-data folder; presets live in
                         DIR/VexoAudio/Quelvane/Presets
  --list-params          list every parameter: id, name, range with unit, default;
                         in the order hosts list them
  --list-programs        list the factory programs: number and name
  --help                 show this text

Settings apply in this order: --state, --preset, --program, --param. Parameter IDs
are the host's parameter IDs (for example mix, decay, air, band2Size, plates,
midi_on); --list-params shows them all.

Exit status: 0 on success; 1 when a file cannot be read or written, or rendering
fails; 2 when something typed is wrong (an option, parameter id or value, program,
or preset name). Interrupted (Ctrl-C, SIGTERM, SIGHUP), it ends by that signal,
which a shell reports as 128 + the signal's number (130 for Ctrl-C).
)";
}

ParseResult parseOptions (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;
    const std::map<juce::String, juce::File*> fileOptions {
        { "--state", &options.stateIn }, { "--save-state", &options.stateOut }, { "--presets-dir", &options.presetsDir }, { "--sidechain", &options.sidechain }, { "--midi", &options.midi }
    };
    const juce::StringArray valueOptions { "--block", "--tail", "--bits", "--param", "--automate", "--program", "--preset", "--save-preset" };
    auto noSuchFolder = [] (const juce::String& typed) {
        return ParseResult { std::nullopt, "a folder on the way to \"" + typed + "\" does not exist", exitStatus::failed };
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto needValue = [&] (juce::String& out) -> bool {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };

        juce::String value;
        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
            return { options, {} };
        }
        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }
        if (arg == "--overwrite-preset")
        {
            options.overwritePreset = true;
            continue;
        }
        if (arg == "--list-params" || arg == "--list-programs")
        {
            (arg == "--list-params" ? options.listParameters : options.listPrograms) = true;
            continue;
        }
        if (! valueOptions.contains (arg) && fileOptions.count (arg) == 0)
            return { std::nullopt, "unknown option " + arg + " (see --help)" };
        if (! needValue (value))
            return { std::nullopt, "option " + arg + " needs a value" };

        if (arg == "--block")
        {
            const auto number = parseNumber (value);
            if (! number || *number < 1 || *number > 65536 || *number != std::floor (*number))
                return { std::nullopt, "--block needs a whole number from 1 to 65536, not \"" + value + "\"" };
            options.blockSize = static_cast<int> (*number);
        }
        else if (arg == "--tail")
        {
            const auto number = parseNumber (value);
            if (! number || *number < 0 || *number > 600)
                return { std::nullopt, "--tail needs seconds from 0 to 600, not \"" + value + "\"" };
            options.tailSeconds = *number;
        }
        else if (arg == "--bits")
        {
            if (value != "16" && value != "24" && value != "32")
                return { std::nullopt, "--bits must be 16, 24 or 32, not \"" + value + "\"" };
            options.bitsPerSample = value.getIntValue();
        }
        else if (arg == "--param")
        {
            auto setting = parseSetting (value);
            if (! setting)
                return { std::nullopt, "--param needs ID=VALUE, not \"" + value + "\"" };
            options.parameters.push_back (*setting);
        }
        else if (arg == "--automate")
        {
            const int at = value.lastIndexOfChar ('@');
            auto setting = at > 0 ? parseSetting (value.substring (0, at)) : std::nullopt;
            const auto seconds = at > 0 ? parseNumber (value.substring (at + 1)) : std::nullopt;
            if (! setting || ! seconds || *seconds < 0)
                return { std::nullopt, "--automate needs ID=VALUE@SECONDS, not \"" + value + "\"" };
            options.automation.push_back ({ *setting, *seconds });
        }
        else if (arg == "--program")
            options.program = value;
        else if (arg == "--preset")
            options.preset = value;
        else if (arg == "--save-preset")
            options.savePreset = value;
        else
        {
            auto* file = fileOptions.at (arg);
            const auto resolved = fileFromArgument (value);
            if (! resolved)
                return noSuchFolder (value);
            *file = *resolved;
        }
    }

    if (options.listParameters || options.listPrograms)
    {
        if (! positional.isEmpty())
            return { std::nullopt, "--list-params and --list-programs take no files" };
        return { options, {} };
    }
    if (positional.size() != 2)
        return { std::nullopt, "expected INPUT and OUTPUT files (see --help)" };

    for (auto [typed, file] : { std::pair { positional[0], &options.input }, std::pair { positional[1], &options.output } })
    {
        const auto resolved = fileFromArgument (typed);
        if (! resolved)
            return noSuchFolder (typed);
        *file = *resolved;
    }
    return { options, {} };
}

} // namespace quelvane::render
