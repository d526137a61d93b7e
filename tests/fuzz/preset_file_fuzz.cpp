// A user preset file as found on disk, read by the preset store into a real processor.
#include "fuzz_support.h"
#include "preset_store.h"

#include <cstdint>

using namespace quelvane;

namespace
{
juce::File folder;
vexo_ui::PresetStore* store = nullptr;
juce::MemoryBlock defaultState;

void removeFolder() { folder.deleteRecursively(); }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    auto& processor = fuzz::sharedProcessor();
    processor.getStateInformation (defaultState);
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getNonexistentChildFile ("quelvane-preset-fuzz", {}, false);
    store = new vexo_ui::PresetStore (processor, "Quelvane", folder);
    store->presetsDir().createDirectory();
    std::atexit (removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& processor = fuzz::sharedProcessor();
    processor.setStateInformation (defaultState.getData(), static_cast<int> (defaultState.getSize()));

    const auto file = store->fileFor ("Fuzzed");
    fuzz::check (file.replaceWithData (data, size), "writing the preset file");

    const auto result = store->loadUserPreset ("Fuzzed");
    fuzz::checkProcessorIsSane (processor);
    if (result.failed())
    {
        // A refused preset changes nothing.
        juce::MemoryBlock after;
        processor.getStateInformation (after);
        fuzz::check (after == defaultState, "a refused preset changed the state");
    }
    return 0;
}
