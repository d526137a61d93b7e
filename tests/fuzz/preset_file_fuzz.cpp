// A user preset file as found on disk, read by the preset store into a real processor.
#include "fuzz_support.h"
#include "preset_store.h"
#include "../support/unique_temporary_path.h"

#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

using namespace quelvane;

namespace
{
juce::File folder;
juce::File presetFile;
vexo_ui::PresetStore* store = nullptr;
fuzz::Baseline baseline;

void removeFolder() { folder.deleteRecursively(); }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    auto& processor = fuzz::sharedProcessor();
    baseline = fuzz::captureBaseline (processor);
    fuzz::checkProcessorIsSane (processor);
    folder = quelvane::test::uniqueTemporaryPath ("quelvane-preset-fuzz");
    store = new vexo_ui::PresetStore (processor, "Quelvane", folder);
    store->presetsDir().createDirectory();
    presetFile = store->fileFor ("Fuzzed");
    std::atexit (removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const fuzz::InputScope scope;
    {
        // Overwritten in place and cut to length afterwards. A file renamed over or cut to nothing
        // first is written out to disk at once by ext4 (auto_da_alloc), and the framework's streams
        // sync on truncation: either way the fuzzer waited on the disk at every input.
        const int fd = ::open (presetFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        const bool written = fd >= 0 && ::pwrite (fd, data, size, 0) == static_cast<ssize_t> (size)
                             && ::ftruncate (fd, static_cast<off_t> (size)) == 0;
        if (fd >= 0)
            ::close (fd);
        fuzz::check (written, "writing the preset file");
    }

    auto& processor = fuzz::sharedProcessor();
    const auto treeBefore = processor.parameterTree().state;
    const auto result = store->loadUserPreset ("Fuzzed");
    if (! fuzz::tookState (processor, treeBefore))
    {
        fuzz::check (result.failed(), "a preset reported as loaded was not applied");
        fuzz::checkUnchanged (processor, baseline, "a refused preset changed the processor");
        return 0;
    }

    fuzz::check (result.wasOk(), "a refused preset changed the state");
    fuzz::checkProcessorIsSane (processor);
    fuzz::restoreBaseline (processor, baseline);
    return 0;
}
