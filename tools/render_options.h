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
    int blockSize = 512;
    double tailSeconds = 5.0;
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

juce::String helpText();

} // namespace quelvane::render
