// Host state bytes into a real processor. The first byte chooses: the rest as the whole block (the
// framework's envelope included), or the rest as XML text wrapped in a correct envelope, so the
// fuzzer reaches the parser and the tree checks as well as the envelope checks.
#include "fuzz_support.h"
#include "state_persistence.h"

#include <cstdint>

using namespace quelvane;

namespace
{
fuzz::Baseline baseline;
juce::AudioBuffer<float> block (2, 32);
juce::MidiBuffer midi;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    auto& processor = fuzz::sharedProcessor();
    baseline = fuzz::captureBaseline (processor);
    fuzz::checkProcessorIsSane (processor);
    // Without the worker thread the plates keep the table prepared here, so what a block gives
    // does not hang on when a table built for some earlier input happens to arrive.
    processor.prepareToPlay (48000.0, block.getNumSamples());
    processor.plateEngine().stopWorker();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const fuzz::InputScope scope;
    if (size < 1 || size > static_cast<size_t> (maxStateBytes))
        return 0;

    juce::MemoryBlock state;
    if ((data[0] & 1) == 0)
    {
        state.append (data + 1, size - 1);
    }
    else
    {
        // The envelope's layout: magic, text length, text, terminating zero.
        const auto length = static_cast<juce::uint32> (size - 1);
        const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (juce::uint32 { 0x21324356 }),
                                         juce::ByteOrder::swapIfBigEndian (length) };
        state.append (header, sizeof (header));
        state.append (data + 1, size - 1);
        state.append ("", 1);
    }

    auto& processor = fuzz::sharedProcessor();
    const auto treeBefore = processor.parameterTree().state;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    if (! fuzz::tookState (processor, treeBefore))
    {
        fuzz::checkUnchanged (processor, baseline, "a refused state changed the processor");
        return 0;
    }

    fuzz::checkProcessorIsSane (processor);

    // A state the processor took must process to finite output, as it would when loaded during
    // playback. The plates carry on from earlier inputs' blocks: preparing them afresh builds a mode
    // table, which would cost more than all else here. What they carry is finite (checked), so a
    // non-finite block would still be the engine's fault, though one whose replay may need the
    // inputs before it.
    block.clear();
    for (int c = 0; c < block.getNumChannels(); ++c)
        block.setSample (c, 0, 0.5f);
    processor.processBlock (block, midi);
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            fuzz::check (std::isfinite (block.getSample (c, i)), "finite output after a state load");

    fuzz::restoreBaseline (processor, baseline);
    return 0;
}
