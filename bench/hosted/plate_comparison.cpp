// Quelvane beside an open-source plate reverb, both loaded through the framework's LV2 host in this
// process and driven alike: thread CPU time per second of audio, then the ratio. Run: see bench/RESULTS.md.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
const int blocks[] = { 32, 256, 1024 };

struct Contender
{
    const char* name;
    const char* bundle;
    const char* uri;
    const char* program; // by name; null keeps the plug-in's defaults
};

const Contender contenders[] = {
    { "Quelvane", QUELVANE_LV2_BUNDLE, QUELVANE_LV2_URI, "Default Plate" },
    { "DragonflyPlate", COMPARISON_LV2_BUNDLE, COMPARISON_LV2_URI, nullptr },
};
constexpr int numContenders = 2;

struct Host
{
    juce::AudioPluginFormatManager manager;
    std::unique_ptr<juce::AudioPluginInstance> instances[numContenders];
    int preparedBlock[numContenders] {};
    bool described[numContenders] {};
};
std::unique_ptr<Host> host;

juce::AudioPluginFormat& lv2Format()
{
    if (host == nullptr)
    {
        host = std::make_unique<Host>();
        host->manager.addDefaultFormats();
    }
    for (int i = 0; i < host->manager.getNumFormats(); ++i)
        if (host->manager.getFormat (i)->getName() == "LV2")
            return *host->manager.getFormat (i);
    throw std::runtime_error ("the framework was built without LV2 hosting");
}

// The host also loads the standard LV2 folders: a second bundle with the same URI there could be
// the one instantiated instead of the build's.
void checkNoOtherBundleClaims (juce::AudioPluginFormat& format, const Contender& c)
{
    const auto own = juce::File (c.bundle);
    const auto folders = format.getDefaultLocationsToSearch();
    for (int i = 0; i < folders.getNumPaths(); ++i)
        for (const auto& entry : juce::RangedDirectoryIterator (folders[i], false, "*", juce::File::findDirectories))
        {
            const auto bundle = entry.getFile();
            if (bundle != own && bundle.getChildFile ("manifest.ttl").loadFileAsString().contains ("<" + juce::String (c.uri) + ">"))
                throw std::runtime_error (std::string ("another bundle also holds ") + c.uri + ": "
                                          + bundle.getFullPathName().toStdString());
        }
}

std::unique_ptr<juce::AudioPluginInstance> load (const Contender& c, int block)
{
    auto& format = lv2Format();
    const auto bundle = juce::File (c.bundle);
    if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
        throw std::runtime_error (std::string ("no LV2 bundle at ") + c.bundle);
    checkNoOtherBundleClaims (format, c);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, c.uri);
    if (types.isEmpty()) // not in a standard folder; loading those again only makes lilv warn
    {
        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        format.findAllTypesForFile (types, c.uri);
    }
    if (types.size() != 1)
        throw std::runtime_error (std::string ("no plug-in ") + c.uri + " in " + c.bundle);

    juce::String error;
    auto instance = host->manager.createPluginInstance (*types[0], rate, block, error);
    if (instance == nullptr)
        throw std::runtime_error (std::string (c.name) + ": instantiation failed: " + error.toStdString());
    // The framework's LV2 host leaves a disabled bus's ports unconnected, which LV2 forbids.
    instance->enableAllBuses();
    if (instance->getMainBusNumInputChannels() != 2 || instance->getMainBusNumOutputChannels() != 2)
        throw std::runtime_error (std::string (c.name) + ": main buses are not stereo in and out");
    return instance;
}

void describe (const Contender& c, juce::AudioPluginInstance& plugin)
{
    std::fprintf (stderr, "%s: latency %d samples, %d inputs, %d outputs, %d programs%s%s\n", c.name,
                  plugin.getLatencySamples(), plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(),
                  plugin.getNumPrograms(), c.program != nullptr ? ", current " : "",
                  c.program != nullptr ? plugin.getProgramName (plugin.getCurrentProgram()).toRawUTF8() : "");
    // A long list is cut to the wet/dry balance.
    const auto& parameters = plugin.getParameters();
    for (auto* p : parameters)
        if (parameters.size() <= 12 || p->getName (40).containsIgnoreCase ("mix"))
            std::fprintf (stderr, "  %s = %s\n", p->getName (40).toRawUTF8(), p->getCurrentValueAsText().toRawUTF8());
    std::fprintf (stderr, "  (%d parameters)\n", parameters.size());
}

// The instance, prepared for this block size (the framework's LV2 host re-instantiates on every
// prepare, carrying the state over) and set to its program.
juce::AudioPluginInstance& prepared (int which, int block)
{
    const auto& c = contenders[which];
    lv2Format();
    auto& instance = host->instances[which];
    if (instance == nullptr)
        instance = load (c, block);
    if (host->preparedBlock[which] != block)
    {
        instance->releaseResources();
        instance->prepareToPlay (rate, block);
        host->preparedBlock[which] = block;
    }
    if (c.program != nullptr)
    {
        int found = -1;
        for (int p = 0; p < instance->getNumPrograms() && found < 0; ++p)
            if (instance->getProgramName (p) == c.program)
                found = p;
        if (found < 0)
            throw std::runtime_error (std::string (c.name) + ": no program named " + c.program);
        if (instance->getCurrentProgram() != found)
            instance->setCurrentProgram (found);
    }
    if (! host->described[which])
    {
        describe (c, *instance);
        host->described[which] = true;
    }
    return *instance;
}

// White noise at -6 dBFS peak, the same for both channels and both plug-ins (as the engine benchmark).
const std::vector<float>& noise()
{
    static const std::vector<float> signal = [] {
        std::mt19937 random (1234);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> out (static_cast<size_t> (rate) * 2);
        for (auto& x : out)
            x = dist (random);
        return out;
    }();
    return signal;
}

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

class Driver
{
public:
    Driver (juce::AudioPluginInstance& p, int blockSize)
        : plugin (p), block (blockSize),
          buffer (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize)
    {
        midi.ensureSize (256);
    }

    // Main inputs get the noise (or silence); a sidechain stays silent, as with nothing routed to it.
    void run (bool silent)
    {
        const auto& input = noise();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            if (c < 2 && ! silent)
                buffer.copyFrom (c, 0, input.data() + offset, block);
            else
                buffer.clear (c, 0, block);
        midi.clear();
        plugin.processBlock (buffer, midi);
        offset = (offset + static_cast<size_t> (block)) % (input.size() - static_cast<size_t> (block));
    }

    // Largest output magnitude of the last block, or NaN if any sample is not finite.
    float peak() const
    {
        float result = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const float y = buffer.getSample (c, i);
                if (! std::isfinite (y))
                    return std::numeric_limits<float>::quiet_NaN();
                result = std::max (result, std::abs (y));
            }
        return result;
    }

    double energy() const
    {
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                sum += static_cast<double> (buffer.getSample (c, i)) * buffer.getSample (c, i);
        return sum;
    }

    const float* data() const { return buffer.getReadPointer (0); }

private:
    juce::AudioPluginInstance& plugin;
    const int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    size_t offset = 0;
};

void benchmarkHosted (benchmark::State& state, int which, int block)
{
    juce::AudioPluginInstance* plugin = nullptr;
    try
    {
        plugin = &prepared (which, block);
    }
    catch (const std::exception& e)
    {
        state.SkipWithError (e.what());
        return;
    }
    const juce::ScopedNoDenormals noDenormals; // as a host's audio callback does
    Driver driver (*plugin, block);
    const int blocksPerSecond = static_cast<int> (rate) / block;

    // One second of warm-up; a bypassed or broken plug-in must not pass as a fast one.
    float warmPeak = 0.0f;
    for (int i = 0; i < blocksPerSecond; ++i)
    {
        driver.run (false);
        const float p = driver.peak();
        if (std::isnan (p))
        {
            state.SkipWithError ("non-finite output during warm-up");
            return;
        }
        warmPeak = std::max (warmPeak, p);
    }
    if (warmPeak < 1.0e-3f)
    {
        state.SkipWithError ("silent output during warm-up");
        return;
    }

    const double processStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state)
    {
        driver.run (false);
        benchmark::DoNotOptimize (driver.data());
        benchmark::ClobberMemory();
    }
    const double threadSeconds = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - threadStart;
    const double processSeconds = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processStart;

    if (std::isnan (driver.peak()))
    {
        state.SkipWithError ("non-finite output while timed");
        return;
    }
    // A reverb still sounds 50-100 ms after the input stops; a pass-through or a dead wet path does not.
    double tail = 0.0;
    int tailSamples = 0;
    for (int done = 0; done < 4800; done += block)
    {
        driver.run (true);
        if (std::isnan (driver.peak()))
        {
            state.SkipWithError ("non-finite output in the tail");
            return;
        }
        if (done >= 2400)
        {
            tail += driver.energy();
            tailSamples += 2 * block;
        }
    }
    const double tailRms = std::sqrt (tail / std::max (tailSamples, 1));
    if (! (tailRms > 1.0e-4)) // -80 dBFS
    {
        state.SkipWithError ("no reverb tail after the input stopped");
        return;
    }

    const double audioSeconds = static_cast<double> (state.iterations()) * block / rate;
    // Percent of a core per second of audio: this (the audio) thread's CPU time, as benchmark's CPU column.
    state.counters["cpu_per_audio_second"] = 100.0 * threadSeconds / audioSeconds;
    // All threads of the process (plug-in workers included) over the same audio.
    state.counters["process_cpu_per_audio_second"] = 100.0 * processSeconds / audioSeconds;
    state.counters["tail_dBFS"] = 20.0 * std::log10 (tailRms);
    state.SetLabel (std::to_string (plugin->getLatencySamples()) + " samples latency");
}

// Prints as usual and keeps each run's figure for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter (isatty (STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.error_occurred)
            {
                failed = true;
                continue;
            }
            const auto it = run.counters.find ("cpu_per_audio_second");
            if (it == run.counters.end())
                continue;
            // With --benchmark_report_aggregates_only only the aggregates arrive here.
            if (run.run_type == Run::RT_Iteration)
                figures[run.run_name.function_name].push_back (it->second.value);
            else if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = it->second.value;
        }
    }

    bool anyFailed() const noexcept { return failed; }

    void printRatios (std::ostream& out) const
    {
        out << "\nthread CPU per second of audio, 48 kHz stereo, median over runs:\n";
        out << "block   Quelvane   DragonflyPlate   Quelvane/DragonflyPlate\n";
        for (int block : blocks)
        {
            const double q = median (nameFor (0, block));
            const double d = median (nameFor (1, block));
            if (std::isnan (q) || std::isnan (d))
                continue;
            char line[160];
            std::snprintf (line, sizeof line, "%5d   %7.3f %%   %13.3f %%   %.2f\n", block, q, d, q / d);
            out << line;
        }
    }

    static std::string nameFor (int which, int block)
    {
        return std::string ("Hosted/") + contenders[which].name + "/" + std::to_string (block);
    }

private:
    double median (const std::string& name) const
    {
        if (const auto m = medians.find (name); m != medians.end())
            return m->second;
        const auto it = figures.find (name);
        if (it == figures.end() || it->second.empty())
            return std::numeric_limits<double>::quiet_NaN();
        auto v = it->second;
        std::sort (v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }

    std::map<std::string, std::vector<double>> figures;
    std::map<std::string, double> medians;
    bool failed = false;
};

} // namespace

int main (int argc, char** argv)
{
    setenv ("HOME", QUELVANE_BENCH_HOME, 1);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // This thread is the message thread, as in a host: instances are created and destroyed here.
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // Each block size for both in turn, so a change in the machine's load hits both alike.
        for (int block : blocks)
            for (int which = 0; which < numContenders; ++which)
                benchmark::RegisterBenchmark (RatioReporter::nameFor (which, block).c_str(),
                                              [which, block] (benchmark::State& s) { benchmarkHosted (s, which, block); })
                    ->Unit (benchmark::kMicrosecond);

        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);
        // A filter that leaves one side out prints no ratio; that alone is no failure.
        reporter.printRatios (std::cout);
        std::cout.flush();
        result = reporter.anyFailed() ? 1 : 0;
        host.reset(); // instances before their format, all before the framework shuts down
    }
    benchmark::Shutdown();
    return result;
}
