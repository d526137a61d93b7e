#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quelvane::render
{

// What the process returns; an interrupted render ends by its signal instead.
namespace exitStatus
{
    constexpr int success = 0;
    constexpr int failed = 1; // a file could not be read or written, or the render failed
    constexpr int usage = 2; // something typed is wrong: an option, id, value, program or preset name
} // namespace exitStatus

struct ParameterSetting
{
    juce::String id;
    juce::String value; // plain units, or a choice's text
};

struct Automation
{
    ParameterSetting setting;
    double seconds = 0.0;
};

struct Options
{
    juce::File input, output;
    bool inputFromStdin = false, outputToStdout = false; // typed as "-"
    int blockSize = 512;
    std::optional<double> tailSeconds; // none: until the output has gone quiet
    int bitsPerSample = 0; // 0: follow the input
    std::vector<ParameterSetting> parameters;
    std::vector<Automation> automation;
    juce::String program;
    juce::File stateIn, stateOut;
    std::optional<juce::String> preset, savePreset; // user preset names; an empty one is an error
    bool overwritePreset = false;
    juce::File presetsDir; // empty: the user's own presets folder
    juce::File sidechain;
    juce::File midi;
    bool showHelp = false;
    bool showVersion = false;
    bool listParameters = false;
    bool listPrograms = false;
};

struct ParseResult
{
    std::optional<Options> options;
    juce::String error;
    int status = exitStatus::usage;
};

ParseResult parseOptions (const juce::StringArray& args);

// A whole decimal number as typed ("0.2", "-1", "2e3"); nothing else, not even trailing text.
std::optional<double> parseNumber (const juce::String& text);

// A number with a unit as --list-params shows it ("4 s", "20ms", "1kHz", "1k", "35%"), in the
// parameter's own unit; empty when the unit does not fit. A unitless value is taken as it is.
std::optional<double> parseValueInUnit (const juce::String& text, const juce::String& unit);

// The tail after the input when none is typed: until the output has stayed below quietLevel for
// quietSeconds, at most the processor's tail length. A typed tail ending above loudEnd gets a warning.
constexpr float quietLevel = 1.0e-5f; // -100 dBFS
constexpr double quietSeconds = 0.1;
constexpr float loudEnd = 1.0e-3f; // -60 dBFS

juce::String helpText();

} // namespace quelvane::render
