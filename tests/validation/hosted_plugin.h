#pragma once

#include "realtime_trap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quelvane::validation
{
using testing::RealtimeCounts;
using testing::RealtimeTrap;
} // namespace quelvane::validation

namespace quelvane::validation
{

enum class Format
{
    vst3,
    lv2
};

const char* formatName (Format format);

// The bundle as a host finds it; instances come from the framework's format manager.
juce::PluginDescription describe (Format format);
std::unique_ptr<juce::AudioPluginInstance> instantiate (Format format, double sampleRate = 48000.0, int blockSize = 512);
void releaseHosts(); // before the framework shuts down

struct ExpectedParameter
{
    juce::String id, name;
};
const std::vector<ExpectedParameter>& expectedParameters();

// The plug-in's own parameters among everything the host exposes, by plug-in ID.
std::map<juce::String, juce::AudioProcessorParameter*> realParameters (Format format, juce::AudioPluginInstance& plugin);

enum class Signal
{
    silence,
    noise,
    dc,
    nan,
    infinity
};

// The loaded machine code of the plug-in's block callback (group 0; a stack through it counts all
// it calls) and of the whole plug-in binary, framework wrapper included (group 1).
std::vector<testing::CodeRange> pluginCode (Format format);

// Drives an instance block by block the way a host does, checks every output sample and counts,
// through the real-time trap, what the processing call allocates and locks: all of it, and what
// the plug-in's own block callback does within it.
class Rig
{
public:
    Rig (juce::AudioPluginInstance& plugin, Format format);

    void prepare (double sampleRate, int maxBlock);

    // One block; returns the first fault in the output, or an empty string.
    std::string process (int numSamples, Signal signal);

    // Blocks of blockSize until numSamples are done; stops at the first fault.
    std::string run (int numSamples, int blockSize, Signal signal);

    float lastPeak() const noexcept { return peak; }
    const RealtimeCounts& lastCounts() const noexcept { return counts; }
    long blocks = 0;
    long totalAllocations = 0;
    long totalLocks = 0;
    testing::EventCounts inCallback, inBinary;
    const Format format;
    std::string firstAllocationReport, firstCallbackReport, firstBinaryAllocationReport;

private:
    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> buffer, input;
    juce::MidiBuffer midi;
    juce::Random random { 0x51 };
    float peak = 0.0f;
    RealtimeCounts counts;
    const std::vector<testing::CodeRange> code;
};

} // namespace quelvane::validation
