#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quelvane::render
{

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
    int bitsPerSample = 32;
    std::vector<ParameterSetting> parameters;
    std::vector<Automation> automation;
    juce::String program;
    juce::File stateIn, stateOut;
    std::optional<juce::String> preset, savePreset; // user preset names; an empty one is an error
    bool overwritePreset = false;
    juce::File presetsDir;           // empty: the user's own presets folder
    juce::File sidechain;
    juce::File midi;
    bool showHelp = false;
};

struct ParseResult
{
    std::optional<Options> options;
    juce::String error;
};

ParseResult parseOptions (const juce::StringArray& args);

juce::String helpText();

} // namespace quelvane::render
