/*
 * Turns the renderer's command-line words into an Options value and builds its help text.
 * parseOptions registers every option with the shared CommandLine parser, then checks each typed
 * value in turn and returns the first error together with the offending text. Numbers must be
 * plain decimal literals, while times and parameter values may carry units. Every path is resolved
 * against the real file system, so a missing folder is reported before any rendering. Help and
 * version requests skip all checking, and list requests refuse file words.
 */
#include "render_options.h"

#include "audio_files.h"
#include "command_line.h"
#include "exact_float.h"

#include <cstdlib>
#include <tuple>

namespace quelvane::render
{

namespace
{
    // Splits at the first '=', so "a=b=c" gives id "a" and value "b=c". Text starting or ending
    // with '=' is refused.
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
        // A relative path is joined to the working directory first, so each later step works on an
        // absolute path.
        const auto absolute = typed.startsWithChar ('/') ? typed : juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + typed;
        juce::StringArray parts;
        parts.addTokens (absolute, "/", {});
        parts.removeEmptyStrings (false);
        // Tries prefixes from the whole path down to "/" until realpath resolves one. For
        // "/tmp/link/../new/out.wav" with no "new" folder, "/tmp/link/.." resolves through the
        // link's target, then "new" and "out.wav" are appended.
        for (int existing = parts.size(); existing >= 0; --existing)
        {
            char* resolved = ::realpath (("/" + parts.joinIntoString ("/", 0, existing)).toRawUTF8(), nullptr);
            if (resolved == nullptr)
                continue;
            auto path = juce::String::fromUTF8 (resolved);
            std::free (resolved);
            for (int i = existing; i < parts.size(); ++i)
            {
                // A "." or ".." after the resolved part cannot be resolved without the folder
                // existing, so the path is refused.
                if (parts[i] == "." || parts[i] == "..")
                    return std::nullopt; // beyond a folder that does not exist
                // Trimming avoids a double slash when the resolved prefix is "/".
                path = path.trimCharactersAtEnd ("/") + "/" + parts[i];
            }
            return juce::File (path);
        }
        return std::nullopt;
    }

    // Accepts an optional sign, digits with an optional fraction holding at least one digit in
    // all, and an optional exponent that has digits, with nothing after. ".5" and "5." pass, while
    // ".", "1e", "0x10" and "inf" fail.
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
    // Text that passes the grammar can still overflow, e.g. "1e999" becomes infinity and is
    // refused here.
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<double> parseValueInUnit (const juce::String& text, const juce::String& unit)
{
    const auto trimmed = text.trim();
    // Strips trailing characters that are neither digits nor '.' as the unit. "500ms" splits into
    // "500" and "ms", and "1.5 kHz" into "1.5 " (trimmed by parseNumber) and "kHz".
    int end = trimmed.length();
    while (end > 0 && ! (juce::CharacterFunctions::isDigit (trimmed[end - 1]) || trimmed[end - 1] == '.'))
        --end;
    const auto number = parseNumber (trimmed.substring (0, end));
    const auto typed = trimmed.substring (end).trim();
    // No unit, or the expected one in any case, gives the number unchanged. An unreadable number
    // returns empty here too.
    if (! number || typed.isEmpty() || typed.equalsIgnoreCase (unit))
        return number;

    // Other ways of writing the same unit, as people type them.
    struct Scaled
    {
        const char *typed, *unit;
        double factor;
    };
    // A row applies only when its unit matches the expected unit. "500ms" with unit "s" gives 0.5,
    // "1k" with "Hz" gives 1000, and "35%" with no unit gives 0.35.
    static constexpr Scaled scaled[] = {
        { "k", "Hz", 1000.0 },
        { "kHz", "Hz", 1000.0 },
        { "ms", "s", 0.001 },
        { "s", "ms", 1000.0 },
        { "%", "", 0.01 },
    };
    for (const auto& s : scaled)
        if (typed.equalsIgnoreCase (s.typed) && unit == s.unit)
            return *number * s.factor;
    // Any other typed unit is refused.
    return std::nullopt;
}

namespace
{
    struct TimeResult
    {
        std::optional<double> seconds;
        juce::String error; // set when the text is a time but a negative one
    };

    // Seconds as typed: "2", "2s", "500ms".
    TimeResult parseTime (const juce::String& text)
    {
        // A negative time is reported with its own message, so the caller can tell it apart from
        // unreadable text.
        const auto seconds = parseValueInUnit (text, "s");
        if (seconds && *seconds < 0)
            return { std::nullopt, "time must be 0 or more" };
        return { seconds, {} };
    }

    std::optional<juce::File> fileOrStandardStream (const juce::String& typed, bool& isStream)
    {
        // For "-", the returned File is empty and the caller must rely on isStream.
        isStream = typed == "-";
        return isStream ? std::optional<juce::File> (juce::File()) : fileFromArgument (typed);
    }
} // namespace

juce::String helpText()
{
    // One line per output format. The bits hint appears only when the format's subtype is 0,
    // naming 32 only for formats that hold float32.
    juce::String formats;
    for (const auto& format : outputFormats())
        formats << "  " << juce::String (format.name).paddedRight (' ', 12) << "." << juce::String (format.extensions).replace (" ", ", .")
                << (format.subtype != 0 ? juce::String() : format.float32 ? "  (--bits 16, 24 or 32)"
                                                                          : "  (--bits 16 or 24)")
                << "\n";

    // The limits quoted here (block 1 to 65536, tail up to 600 s) are checked in parseOptions
    // below, and the two must agree.
    return R"(quelvane-render: runs the Quelvane plate reverb offline over an audio file.

Usage: quelvane-render [options] INPUT OUTPUT
       quelvane-render --list-params | --list-programs | --help | --version

The output has the input's sample rate and channel count (mono or stereo); the reverb
tail is rendered after the input. The output is written to a temporary file next to
OUTPUT and renamed into place only when complete; an interrupted render removes it.
OUTPUT may not be a folder, nor the input, sidechain, MIDI or state file.

Files: INPUT (and --sidechain) may be )"
           + readableFormatNames() + R"(.
OUTPUT's extension names the format written; another extension is refused:
)" + formats
           + R"(An INPUT of - is read from standard input, and an OUTPUT of - is written to
standard output, as WAV.

Options (each also as --option=VALUE):
  --block N              host block size in samples (default 512, 1 to 65536)
  --tail SECONDS         length of the tail rendered after the input, up to 600 s
                         ("6", "6s" or "500ms"). Without it, the tail lasts until the
                         output has stayed below -100 dBFS for 100 ms, at most the
                         plug-in's tail length (109 s). A tail that ends louder than
                         -60 dBFS is cut audibly: the renderer warns.
  --bits 16|24|32        output sample format; 32 is floating point (default: as the
                         input, or the nearest the format holds; 8-bit input gives
                         16, 32-bit integer, floating-point and lossy input give 32)
  --state FILE           load a saved state (as a host would) before rendering
  --program N|NAME       select a factory program by number (0-22) or name, in any case
  --param ID=VALUE       set a parameter in plain units, with or without the unit
                         --list-params shows ("mix=0.5", "decay=4s", "predelay=20ms",
                         "xover1=1k" or "1kHz"); a value without a unit also as a
                         percentage ("mix=35%"); switches and choices also take their
                         text ("sc_on=On", "band1Material=Brass"); repeatable
  --automate ID=VALUE@SECONDS
                         change a parameter at that moment of the render ("mix=0@2s",
                         "mix=0@500ms"), between blocks, as host automation does;
                         repeatable. A moment after the end of the render is warned of.
  --sidechain FILE       audio fed to the sidechain input (mono or stereo, at the
                         input's sample rate); silence after it ends. Giving it
                         switches sc_on on, unless a --param or --automate sets sc_on;
                         its effect still needs an amount (sc_whoop, sc_slosh, sc_bloom)
  --midi FILE            standard MIDI file; its pitch-bend and modulation-wheel
                         events reach the processor at their times. Giving it
                         switches midi_on on, unless a --param or --automate sets midi_on
  --save-state FILE      write the state after --state, --preset, --program and
                         --param are applied, before rendering
  --preset NAME          load a user preset, its name in any case (after --state,
                         before --program)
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
  --version              show the version

Settings apply in this order: --state, --preset, --program, the switches --sidechain
and --midi turn on, --param. Parameter IDs are the host's parameter IDs (for example
mix, decay, air, band2Size, plates, midi_on); --list-params shows them all. An empty
input gives a warning and an output of the tail alone.

Exit status: 0 on success; 1 when a file cannot be read or written, or rendering
fails; 2 when something typed is wrong (an option, parameter id or value, program,
or preset name). Interrupted (Ctrl-C, SIGTERM, SIGHUP), it ends by that signal,
which a shell reports as 128 + the signal's number (130 for Ctrl-C).
)";
}

ParseResult parseOptions (const juce::StringArray& args)
{
    tools::CommandLine line ("quelvane-render");
    std::string block, tail, bits, program, preset, savePreset;
    std::string stateIn, stateOut, presetsDir, sidechain, midi;
    std::vector<std::string> parameters, automation, words;
    Options options;
    line.value ("--block", block);
    line.value ("--tail", tail);
    line.value ("--bits", bits);
    line.value ("--program", program);
    // The handles are kept so that a preset option given with an empty name can be told apart from
    // one not given, through count().
    auto* presetOption = line.value ("--preset", preset);
    auto* savePresetOption = line.value ("--save-preset", savePreset);
    line.value ("--state", stateIn);
    line.value ("--save-state", stateOut);
    line.value ("--presets-dir", presetsDir);
    line.value ("--sidechain", sidechain);
    line.value ("--midi", midi);
    line.values ("--param", parameters);
    line.values ("--automate", automation);
    line.flag ("--overwrite-preset", options.overwritePreset);
    line.flag ("--list-params", options.listParameters);
    line.flag ("--list-programs", options.listPrograms);
    line.words (words);

    // Help and version win even over a parse error, so "--help --bogus" still shows help.
    const auto error = line.parse (args);
    options.showHelp = line.wantsHelp();
    options.showVersion = line.wantsVersion();
    if (options.showHelp || options.showVersion)
        return { options, {} };
    if (error.isNotEmpty())
        return { std::nullopt, error };

    // A missing folder carries the failed status, not the status for wrong typing.
    auto noSuchFolder = [] (const juce::String& typed) {
        return ParseResult { std::nullopt, "a folder on the way to \"" + typed + "\" does not exist", exitStatus::failed };
    };
    auto given = [] (const std::string& text) { return juce::String::fromUTF8 (text.c_str()); };

    if (! block.empty())
    {
        const auto number = parseNumber (given (block));
        // The whole-number check compares with floor, so "512.0" and "1e3" pass while "512.5" does
        // not.
        if (! number || *number < 1 || *number > 65536 || ! exactlySame (*number, std::floor (*number)))
            return { std::nullopt, "--block needs a whole number from 1 to 65536, not \"" + given (block) + "\"" };
        options.blockSize = static_cast<int> (*number);
    }
    if (! tail.empty())
    {
        const auto time = parseTime (given (tail));
        if (time.error.isNotEmpty())
            return { std::nullopt, "--tail " + given (tail) + ": " + time.error };
        if (! time.seconds || *time.seconds > 600)
            return { std::nullopt, "--tail needs seconds from 0 to 600 (\"6\", \"6s\" or \"500ms\"), not \"" + given (tail) + "\"" };
        options.tailSeconds = *time.seconds;
    }
    if (! bits.empty())
    {
        // Compared as exact text, so "+16" and "16.0" are refused.
        if (bits != "16" && bits != "24" && bits != "32")
            return { std::nullopt, "--bits must be 16, 24 or 32, not \"" + given (bits) + "\"" };
        options.bitsPerSample = given (bits).getIntValue();
    }
    for (const auto& typed : parameters)
    {
        auto setting = parseSetting (given (typed));
        if (! setting)
            return { std::nullopt, "--param needs ID=VALUE, not \"" + given (typed) + "\"" };
        options.parameters.push_back (*setting);
    }
    for (const auto& typed : automation)
    {
        const auto value = given (typed);
        // The last '@' is used, so a value containing '@' still splits correctly. "mix=0@500ms"
        // gives setting mix=0 at 0.5 s.
        const int at = value.lastIndexOfChar ('@');
        auto setting = at > 0 ? parseSetting (value.substring (0, at)) : std::nullopt;
        const auto time = at > 0 ? parseTime (value.substring (at + 1)) : TimeResult {};
        // The negative-time message is given only when the ID=VALUE part parsed, and other
        // failures get the usage message.
        if (setting && time.error.isNotEmpty())
            return { std::nullopt, "--automate " + value + ": " + time.error };
        if (! setting || ! time.seconds)
            return { std::nullopt, "--automate needs ID=VALUE@SECONDS, not \"" + value + "\"" };
        options.automation.push_back ({ *setting, *time.seconds });
    }
    // Always copied, so an absent --program leaves an empty string.
    options.program = given (program);
    if (presetOption->count() > 0)
        options.preset = given (preset);
    if (savePresetOption->count() > 0)
        options.savePreset = given (savePreset);

    // Each typed path is paired with the Options field that receives it, and all are resolved the
    // same way.
    const std::pair<const std::string*, juce::File*> fileOptions[] = {
        { &stateIn, &options.stateIn }, { &stateOut, &options.stateOut }, { &presetsDir, &options.presetsDir }, { &sidechain, &options.sidechain }, { &midi, &options.midi }
    };
    for (const auto& [typed, file] : fileOptions)
        if (! typed->empty())
        {
            const auto resolved = fileFromArgument (given (*typed));
            if (! resolved)
                return noSuchFolder (given (*typed));
            *file = *resolved;
        }

    // File options are resolved before this point, so a list request with a bad --state folder
    // still fails.
    if (options.listParameters || options.listPrograms)
    {
        if (! words.empty())
            return { std::nullopt, "--list-params and --list-programs take no files" };
        return { options, {} };
    }
    if (words.size() != 2)
        return { std::nullopt, "expected INPUT and OUTPUT files (see --help)" };

    // Input first, then output. A "-" sets the matching stream flag instead of resolving a path.
    for (auto [typed, file, isStream] : { std::tuple { given (words[0]), &options.input, &options.inputFromStdin },
                                          std::tuple { given (words[1]), &options.output, &options.outputToStdout } })
    {
        const auto resolved = fileOrStandardStream (typed, *isStream);
        if (! resolved)
            return noSuchFolder (typed);
        *file = *resolved;
    }
    return { options, {} };
}

} // namespace quelvane::render
