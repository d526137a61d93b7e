#include "render_options.h"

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

    bool parseNumber (const juce::String& text, double& out)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
            return false;
        out = trimmed.getDoubleValue();
        return std::isfinite (out);
    }
} // namespace

juce::String helpText()
{
    return R"(quelvane-render: runs the Quelvane plate reverb offline over a WAV file.

Usage: quelvane-render [options] INPUT.wav OUTPUT.wav

The output has the input's sample rate and channel count (mono or stereo); the reverb
tail is rendered after the input. The output is written to a temporary file next to
OUTPUT.wav and renamed into place only when complete.

Options:
  --block N              host block size in samples (default 512, 1 to 65536)
  --tail SECONDS         silence rendered after the input for the tail (default 5)
  --bits 16|24|32        output sample format; 32 is floating point (default 32)
  --state FILE           load a saved state (as a host would) before rendering
  --program N|NAME       select a factory program by index (0-22) or name
  --param ID=VALUE       set a parameter in plain units ("mix=0.5", "decay=4");
                         switches and choices also take their text ("sc_on=On",
                         "band1Material=Brass"); repeatable
  --automate ID=VALUE@SECONDS
                         change a parameter at that moment of the render, between
                         blocks, as host automation does; repeatable
  --sidechain FILE       WAV fed to the sidechain input (mono or stereo, at the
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
  --help                 show this text

Settings apply in this order: --state, --preset, --program, --param. Parameter IDs
are the host's parameter IDs (for example mix, decay, air, band2Size, plates,
midi_on).
Exit status: 0 on success, 1 when rendering fails, 2 for a usage error.
)";
}

ParseResult parseOptions (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto needValue = [&] (juce::String& out) -> bool
        {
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
        if (! needValue (value))
            return { std::nullopt, "option " + arg + " needs a value" };

        double number = 0.0;
        if (arg == "--block")
        {
            if (! parseNumber (value, number) || number < 1 || number > 65536 || number != std::floor (number))
                return { std::nullopt, "--block needs a whole number from 1 to 65536, not \"" + value + "\"" };
            options.blockSize = static_cast<int> (number);
        }
        else if (arg == "--tail")
        {
            if (! parseNumber (value, number) || number < 0 || number > 600)
                return { std::nullopt, "--tail needs seconds from 0 to 600, not \"" + value + "\"" };
            options.tailSeconds = number;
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
            if (! setting || ! parseNumber (value.substring (at + 1), number) || number < 0)
                return { std::nullopt, "--automate needs ID=VALUE@SECONDS, not \"" + value + "\"" };
            options.automation.push_back ({ *setting, number });
        }
        else if (arg == "--program")
            options.program = value;
        else if (arg == "--state")
            options.stateIn = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--save-state")
            options.stateOut = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--preset")
            options.preset = value;
        else if (arg == "--save-preset")
            options.savePreset = value;
        else if (arg == "--presets-dir")
            options.presetsDir = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--sidechain")
            options.sidechain = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--midi")
            options.midi = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
            return { std::nullopt, "unknown option " + arg + " (see --help)" };
    }

    if (positional.size() != 2)
        return { std::nullopt, "expected INPUT.wav and OUTPUT.wav (see --help)" };

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return { options, {} };
}

} // namespace quelvane::render
