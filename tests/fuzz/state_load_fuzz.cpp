// Host state bytes into a real processor. The first byte chooses: the rest as the whole block (the
// framework's envelope included), or the rest as XML text wrapped in a correct envelope, so the
// fuzzer reaches the parser and the tree checks as well as the envelope checks.
#include "fuzz_support.h"
#include "state_hardening.h"
#include "state_persistence.h"

#include <cstdint>

using namespace quelvane;

namespace
{
juce::MemoryBlock defaultState;
juce::AudioBuffer<float> block (2, 32);
juce::MidiBuffer midi;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    auto& processor = fuzz::sharedProcessor();
    processor.getStateInformation (defaultState);
    processor.prepareToPlay (48000.0, 32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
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
    // Each input starts from the same state, so a crash replays from its input alone.
    processor.setStateInformation (defaultState.getData(), static_cast<int> (defaultState.getSize()));

    const bool accepted = vexo_ui::sanitizeStateXml (state.getData(), static_cast<int> (state.getSize()), maxStateBytes) != nullptr;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    fuzz::checkProcessorIsSane (processor);

    if (accepted)
    {
        // A state the processor took must process to finite output.
        block.clear();
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.setSample (c, 0, 0.5f);
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                fuzz::check (std::isfinite (block.getSample (c, i)), "finite output after a state load");
    }
    return 0;
}
