/*
 * Hosts the plug-in's built bundles through the framework's format manager and drives them for
 * tests. One Host is created lazily and caches a description per format: describe fills that
 * cache, instantiate builds instances from it, and releaseHosts destroys the Host, so the next
 * call starts afresh. realParameters maps host-side parameters back to the IDs in the parameter
 * list. Rig feeds generated input block by block, counts allocations and locks through
 * RealtimeTrap over the code ranges pluginCode finds, and checks every output sample against a
 * bound.
 */
#include "hosted_plugin.h"

#include <cmath>
#include <cstdlib>

namespace quelvane::validation
{

namespace
{
    // The format manager plus one cached description per format, filled only by describe.
    struct Host
    {
        juce::AudioPluginFormatManager manager;
        std::map<Format, juce::PluginDescription> descriptions;
    };

    // A function-local static, returned by reference so that releaseHosts can reset the same slot
    // that host fills.
    std::unique_ptr<Host>& hostSlot()
    {
        static std::unique_ptr<Host> host;
        return host;
    }

    // Builds the Host on first use, or again after releaseHosts; a rebuilt Host re-adds the
    // default formats and starts with no cached descriptions.
    Host& host()
    {
        auto& slot = hostSlot();
        if (slot == nullptr)
        {
            slot = std::make_unique<Host>();
            slot->manager.addDefaultFormats();
        }
        return *slot;
    }

    // Matches by the name string from formatName, and throws if no registered format has that
    // name.
    juce::AudioPluginFormat& formatObject (Format format)
    {
        auto& manager = host().manager;
        for (int i = 0; i < manager.getNumFormats(); ++i)
            if (manager.getFormat (i)->getName() == formatName (format))
                return *manager.getFormat (i);
        throw std::runtime_error (std::string ("no host format ") + formatName (format));
    }

    // The built bundles, or those an installed package put elsewhere (the package test names them).
    juce::File bundlePath (const char* variable, const char* built)
    {
        // An empty variable counts as unset, so the compiled-in path is used.
        const auto* installed = std::getenv (variable);
        return juce::File (installed != nullptr && *installed != 0 ? installed : built);
    }

    juce::File vst3Binary() { return bundlePath ("QUELVANE_INSTALLED_VST3_BINARY", QUELVANE_VST3_BINARY); }
    juce::File lv2Bundle() { return bundlePath ("QUELVANE_INSTALLED_LV2_BUNDLE", QUELVANE_LV2_BUNDLE); }

    // The number is returned as decimal text because realParameters compares host parameter IDs as
    // strings.
    juce::String vst3IdFor (const juce::String& id)
    {
        // The VST3 wrapper's parameter number: the ID's hash with the top bit cleared.
        return juce::String (static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu);
    }
} // namespace

// Any value other than vst3 gives "LV2".
const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

// Returns the cached description after the first success; a failed lookup throws before caching,
// so a later call tries the search again.
juce::PluginDescription describe (Format format)
{
    auto& h = host();
    if (auto it = h.descriptions.find (format); it != h.descriptions.end())
        return it->second;

    auto& f = formatObject (format);
    juce::OwnedArray<juce::PluginDescription> types;
    if (format == Format::vst3)
    {
        // The VST3 path names the binary inside the bundle, so going up three levels gives the
        // bundle directory, e.g. Q.vst3/Contents/<arch>/Q.so gives Q.vst3.
        const auto bundle = vst3Binary().getParentDirectory().getParentDirectory().getParentDirectory();
        f.findAllTypesForFile (types, bundle.getFullPathName());
    }
    else
    {
        // An LV2 host finds plug-ins by URI among the bundles on its search path.
        f.searchPathsForPlugins (juce::FileSearchPath (lv2Bundle().getParentDirectory().getFullPathName()),
                                 false, false);
        f.findAllTypesForFile (types, QUELVANE_LV2_URI);
    }
    // Both zero and several matches throw, because the tests need a single plug-in from each
    // bundle.
    if (types.size() != 1)
        throw std::runtime_error (std::string ("expected one plug-in in the ") + formatName (format) + " bundle, found "
                                  + std::to_string (types.size()));
    h.descriptions[format] = *types[0];
    return *types[0];
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (Format format, double sampleRate, int blockSize)
{
    juce::String error;
    // Errors from describe propagate; only a null instance is turned into this message.
    auto instance = host().manager.createPluginInstance (describe (format), sampleRate, blockSize, error);
    if (instance == nullptr)
        throw std::runtime_error ("instantiation failed: " + error.toStdString());
    // The layout the plug-in starts with: the sidechain bus off, whose LV2 ports (declared optional)
    // the framework's LV2 host then leaves unconnected.
    return instance;
}

// Destroys the manager and the cached descriptions.
void releaseHosts() { hostSlot().reset(); }

const std::vector<ExpectedParameter>& expectedParameters()
{
    // Built once on first call. Each line reads "id|name", e.g. "mix|Mix" gives id "mix" and name
    // "Mix"; empty lines and lines starting with # are skipped, and an unreadable file yields an
    // empty list.
    static const auto list = [] {
        std::vector<ExpectedParameter> result;
        juce::StringArray lines;
        juce::File (QUELVANE_PARAMETER_LIST).readLines (lines);
        for (const auto& line : lines)
            if (line.isNotEmpty() && ! line.startsWith ("#"))
                result.push_back ({ line.upToFirstOccurrenceOf ("|", false, false), line.fromFirstOccurrenceOf ("|", false, false) });
        return result;
    }();
    return list;
}

std::map<juce::String, juce::AudioProcessorParameter*> realParameters (Format format, juce::AudioPluginInstance& plugin)
{
    // Only parameters the host exposes with an ID are indexed; the host's others are skipped.
    std::map<juce::String, juce::AudioProcessorParameter*> byHostId;
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            byHostId[hosted->getParameterID()] = p;

    std::map<juce::String, juce::AudioProcessorParameter*> result;
    // Expected IDs the host lacks are simply left out, so the callers' size checks are what reveal
    // missing ones.
    for (const auto& expected : expectedParameters())
    {
        // LV2 parameters are control ports, named by their symbols.
        const auto hostId = format == Format::vst3 ? vst3IdFor (expected.id) : "sym:" + expected.id;
        if (auto it = byHostId.find (hostId); it != byHostId.end())
            result[expected.id] = it->second;
    }
    return result;
}

std::vector<testing::CodeRange> pluginCode (Format format)
{
    auto binary = vst3Binary();
    if (format == Format::lv2)
    {
        // Searches only the top level of the bundle for a shared object.
        const auto found = lv2Bundle().findChildFiles (juce::File::findFiles, false, "*.so");
        if (found.size() != 1)
            throw std::runtime_error ("expected one binary in the LV2 bundle");
        binary = found.getFirst();
    }
    // The float block callback and its split-off cold part.
    auto ranges = testing::loadedFunctionRanges (binary.getFullPathName().toStdString(),
                                                 "_ZN8quelvane17QuelvaneProcessor12processBlockERN4juce11AudioBufferIfEE");
    if (ranges.empty())
        throw std::runtime_error ("no block callback found in " + binary.getFullPathName().toStdString());
    // The whole module is added as group 1, so code in the callback lies in both groups and its
    // events count in each.
    for (auto range : testing::loadedModuleCode (binary.getFullPathName().toStdString()))
    {
        range.group = 1;
        ranges.push_back (range);
    }
    return ranges;
}

// The code ranges are resolved once per Rig, so construction throws if the binary or callback
// cannot be found.
Rig::Rig (juce::AudioPluginInstance& p, Format f) : format (f), plugin (p), code (pluginCode (f)) {}

void Rig::prepare (double sampleRate, int maxBlock)
{
    // Releasing first makes each prepare a fresh start, even when only the rate changes.
    plugin.releaseResources();
    plugin.prepareToPlay (sampleRate, maxBlock);
}

std::string Rig::process (int numSamples, Signal signal)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    // Host buffers are sized ahead of time; only an unusually large block reallocates them.
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() < numSamples)
    {
        // At least 4096 samples: a block of 17 allocates 4096, a block of 8192 allocates 8192.
        buffer.setSize (channels, juce::jmax (numSamples, 4096));
        input.setSize (channels, juce::jmax (numSamples, 4096));
    }
    // Wraps the buffer's channel pointers without copying, trimmed to this block's length.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, numSamples);

    const int numIn = plugin.getTotalNumInputChannels();
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            float x = 0.0f;
            if (c < numIn)
            {
                switch (signal)
                {
                    case Signal::silence:
                        x = 0.0f;
                        break;
                    case Signal::noise:
                        x = random.nextFloat() * 2.0f - 1.0f;
                        break;
                    case Signal::dc:
                        x = 1.0f;
                        break;
                    case Signal::nan:
                        x = std::numeric_limits<float>::quiet_NaN();
                        break;
                    case Signal::infinity:
                        // Alternates sign: -infinity on even samples, +infinity on odd ones.
                        x = (i & 1) != 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
                        break;
                }
            }
            else
                x = 1000.0f; // an output-only channel: whatever the host leaves there must not come out
            block.setSample (c, i, x);
            // Keeps only finite input on real input channels; NaN, infinity and output-only
            // channels count as 0 in the dry bound.
            input.setSample (c, i, c < numIn && std::isfinite (x) ? x : 0.0f);
        }

    {
        // The trap is armed only for the processBlock call, so the checks below are not counted.
        RealtimeTrap trap (code);
        plugin.processBlock (block, midi);
        // Replaced each block; the running totals below accumulate it.
        counts = trap.counts();
        // Symbolising stacks is slow; only the first offending block is described.
        if (counts.allocations > 0 && firstAllocationReport.empty())
            firstAllocationReport = trap.report (RealtimeTrap::Events::allocations);
        if (counts.watched[0].allocations + counts.watched[0].locks > 0 && firstCallbackReport.empty())
            firstCallbackReport = trap.report (RealtimeTrap::Events::watchedGroup0);
        if (counts.watched[1].allocations > 0 && firstBinaryAllocationReport.empty())
            firstBinaryAllocationReport = trap.report (RealtimeTrap::Events::watchedGroup1);
    }
    ++blocks;
    totalAllocations += counts.allocations;
    totalLocks += counts.locks;
    inCallback.allocations += counts.watched[0].allocations;
    inCallback.locks += counts.watched[0].locks;
    inBinary.allocations += counts.watched[1].allocations;
    inBinary.locks += counts.watched[1].locks;

    // The wet path is limited to 1.98; the dry signal adds at most the largest finite input sample.
    const int numOut = plugin.getTotalNumOutputChannels();
    // Reset for every block. A fault returns early, so peak then covers only the samples checked
    // before it.
    peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        float dry = 0.0f;
        for (int c = 0; c < numIn; ++c)
            dry = juce::jmax (dry, std::abs (input.getSample (c, i)));
        for (int c = 0; c < numOut; ++c)
        {
            const float y = block.getSample (c, i);
            const auto where = " at channel " + std::to_string (c) + ", sample " + std::to_string (i) + " of a block of "
                               + std::to_string (numSamples);
            if (! std::isfinite (y))
                return "non-finite output" + where;
            // The bound follows the wet limit plus the dry peak, e.g. a dry peak of 1.0 allows up
            // to 2.9801.
            if (std::abs (y) > 1.98f + dry + 1.0e-4f)
                return "output " + std::to_string (y) + " beyond the bound" + where;
            // Subnormal samples are faults too, even though they are finite and within the bound.
            if (std::fpclassify (y) == FP_SUBNORMAL)
                return "subnormal output" + where;
            peak = juce::jmax (peak, std::abs (y));
        }
    }
    return {};
}

std::string Rig::run (int numSamples, int blockSize, Signal signal)
{
    // The final block takes the remainder, e.g. 1000 samples in blocks of 256 run as 256, 256, 256
    // and 232.
    for (int done = 0; done < numSamples; done += blockSize)
        if (auto fault = process (juce::jmin (blockSize, numSamples - done), signal); ! fault.empty())
            return fault;
    return {};
}

} // namespace quelvane::validation
