/*
 * Connects the host to the plate engine. The constructor builds the value tree from the parameter
 * layout and prepareToPlay readies the engine. Each processBlock then reads settings, folds in
 * MIDI controllers, runs the engine over the main bus and the optional sidechain, and publishes
 * levels and spectrum for the window.
 */
#include "quelvane_processor.h"

#include "block_meters.h"

#include <system_error>

namespace quelvane
{

juce::AudioProcessor::BusesProperties QuelvaneProcessor::busLayout()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

QuelvaneProcessor::QuelvaneProcessor()
    : juce::AudioProcessor (busLayout()),
      parameters (*this, nullptr, "Quelvane", createParameterLayout())
{
}

QuelvaneProcessor::QuelvaneProcessor (const juce::URL& updateEndpoint)
    : juce::AudioProcessor (busLayout()),
      parameters (*this, nullptr, "Quelvane", createParameterLayout()),
      updates (updateEndpoint)
{
}

QuelvaneProcessor::~QuelvaneProcessor()
{
    // A pending update request is cancelled before anything else is torn down.
    updates.cancelAndWait();
    engine.stopWorker();
}

bool QuelvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    // Mono in to stereo out is accepted, but stereo in to mono out is not. processBlock feeds a
    // mono input to both engine inputs.
    const bool mainPairOk = (in == mono && out == mono) || (in == stereo && out == stereo) || (in == mono && out == stereo);
    if (! mainPairOk)
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);
        // A disabled sidechain passes, so a host that routes no sidechain still gets a valid
        // layout.
        return sidechain.isDisabled() || sidechain == mono || sidechain == stereo;
    }
    return true;
}

bool QuelvaneProcessor::sidechainConnected() const
{
    return getBusCount (true) >= 2 && getChannelCountOfBus (true, 1) > 0;
}

void QuelvaneProcessor::prepareToPlay (double sampleRate, int)
{
    try
    {
        engine.prepare (readEngineSettings(), sampleRate);
    }
    catch (const std::system_error&)
    {
        // No thread for the table builds: the plates keep the table prepare built until the host
        // prepares again, and the host gets a plug-in that plays.
    }
    sampleRateShown.store (sampleRate);
    // Braced reset puts pitch bend and mod wheel back to 0, so a bend held before a re-prepare is
    // not applied until a new message arrives.
    midiControllers = {};
    spectrum.reset();
    firstBlockAfterPrepare = true;
}

void QuelvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // exchange reads and clears the flag in one step, so only the first block after prepare calls
    // startAt.
    if (firstBlockAfterPrepare.exchange (false))
        engine.startAt (readEngineSettings());
    else
        engine.applySettings (readEngineSettings());

    for (const auto message : midi)
        midiControllers.handle (message.data, message.numBytes);
    engine.setMidiControllers (midiControllers.pitchBend, midiControllers.modWheel);

    const int numSamples = buffer.getNumSamples();
    auto mainIn = getBusBuffer (buffer, true, 0);
    auto mainOut = getBusBuffer (buffer, false, 0);
    if (mainIn.getNumChannels() == 0 || mainOut.getNumChannels() == 0)
        return;

    const float* inLeft = mainIn.getReadPointer (0);
    // On a mono bus the right pointers alias the left, so the engine reads the same samples twice
    // and both of its outputs land in one channel.
    const float* inRight = mainIn.getNumChannels() >= 2 ? mainIn.getReadPointer (1) : inLeft;
    float* outLeft = mainOut.getWritePointer (0);
    float* outRight = mainOut.getNumChannels() >= 2 ? mainOut.getWritePointer (1) : outLeft;

    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;
    // Without a second bus, or with no channels on it, both sidechain pointers stay null. A mono
    // sidechain leaves only the right one null rather than aliasing it.
    if (getBusCount (true) >= 2)
    {
        auto sidechain = getBusBuffer (buffer, true, 1);
        if (sidechain.getNumChannels() >= 1)
            sidechainLeft = sidechain.getReadPointer (0);
        if (sidechain.getNumChannels() >= 2)
            sidechainRight = sidechain.getReadPointer (1);
    }

    constexpr auto relaxed = std::memory_order_relaxed;
    // The input is measured before engine.process because the framework's input and output buses
    // share buffer channels, and processing overwrites them.
    const auto inputLevels = measureBlock (inLeft, inRight, numSamples);
    motion.inputRms.store (inputLevels.rms, relaxed);
    motion.inputPeak.store (inputLevels.peak, relaxed);

    engine.process (inLeft, inRight, outLeft, outRight, numSamples, sidechainLeft, sidechainRight);

    const auto outputLevels = measureBlock (outLeft, outRight, numSamples);
    motion.outputRms.store (outputLevels.rms, relaxed);
    motion.outputPeak.store (outputLevels.peak, relaxed);

    spectrum.push (outLeft, outRight, numSamples);
    publish (motion, engine.motionValues());
}

} // namespace quelvane
