#include "hosted_plugin.h"
#include "thread_start_failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

using namespace quelvane::validation;
using quelvane::testing::RealtimeTrap;
using quelvane::testing::threadsCanStart;
using quelvane::testing::ThreadStartFailure;

namespace
{
constexpr double tailSeconds = 109.02115269756446;

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    Format format() const { return GetParam(); }

    static void randomise (const std::map<juce::String, juce::AudioProcessorParameter*>& parameters, juce::Random& random)
    {
        for (const auto& [id, p] : parameters)
            p->setValue (random.nextFloat());
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    }
};

// The plug-in's block callback, and all it calls, neither allocates nor locks, whatever the format;
// nor does anything else in the plug-in's binary, the framework's wrappers included, allocate. The
// wrappers take the processor's callback lock once a block (more under automation, from parameter
// listeners), and the framework's hosts allocate and lock on their own side: reported.
void expectRealtimeSafeThroughTheHost (const Rig& rig)
{
    EXPECT_EQ (rig.inCallback.allocations, 0) << rig.firstCallbackReport;
    EXPECT_EQ (rig.inCallback.locks, 0) << rig.firstCallbackReport;
    EXPECT_EQ (rig.inBinary.allocations, 0) << rig.firstBinaryAllocationReport;
    std::cout << "[ trap     ] " << formatName (rig.format) << " in " << rig.blocks << " blocks: block callback "
              << rig.inCallback.allocations << " allocations, " << rig.inCallback.locks << " locks; plug-in binary "
              << rig.inBinary.allocations << " allocations, " << rig.inBinary.locks << " locks; with the host "
              << rig.totalAllocations << " allocations, " << rig.totalLocks << " locks" << std::endl;
}

std::string formatLabel (const ::testing::TestParamInfo<Format>& info) { return formatName (info.param); }
} // namespace

TEST_P (HostedPlugin, AnswersLikeThePlugIn)
{
    const auto description = describe (format());
    EXPECT_EQ (description.name, "Quelvane");
    EXPECT_EQ (description.manufacturerName, "Vexo Audio");
    EXPECT_FALSE (description.isInstrument);

    auto plugin = instantiate (format(), 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getName(), "Quelvane");
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    // The other tests run the layout a host starts with: the sidechain bus off, its LV2 ports unconnected.
    if (plugin->getBusCount (true) >= 2)
        EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());
    // VST3 carries the tail in samples at the running rate; LV2 has no way to report one.
    if (format() == Format::vst3)
        EXPECT_NEAR (plugin->getTailLengthSeconds(), tailSeconds, 0.5 / 48000.0);

    // The host adds its own (bypass, program, MIDI-controller) parameters; the plug-in's 99 are all there
    // under their IDs, with their names.
    const auto parameters = realParameters (format(), *plugin);
    ASSERT_EQ (expectedParameters().size(), 99u);
    EXPECT_EQ (parameters.size(), 99u);
    for (const auto& expected : expectedParameters())
        if (auto it = parameters.find (expected.id); it != parameters.end())
            EXPECT_EQ (it->second->getName (100), expected.name) << expected.id;

    // The host shows the plug-in's values, not zeros or placeholders.
    if (parameters.count ("mix") != 0)
        EXPECT_NEAR (parameters.at ("mix")->getValue(), 0.35f, 1.0e-6f);

    std::cout << "[ figures  ] " << formatName (format()) << ": " << plugin->getParameters().size()
              << " host parameters, " << plugin->getNumPrograms() << " programs" << std::endl;
}

TEST_P (HostedPlugin, SurvivesRepeatedInstantiation)
{
    constexpr int instances = 50;
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    int created = 0;
    for (int i = 0; i < instances; ++i)
    {
        auto plugin = instantiate (format(), rates[i % 3], 256);
        Rig rig (*plugin, format());
        rig.prepare (rates[i % 3], 256);
        // Every fifth one is destroyed without processing, or while still prepared.
        if (i % 5 != 0)
            ASSERT_EQ (rig.process (256, Signal::noise), "") << "instance " << i;
        if (i % 5 != 0 && i < 10)
            expectRealtimeSafeThroughTheHost (rig); // the first block after prepare included
        if (i % 2 == 0)
            plugin->releaseResources();
        ++created;
    }
    EXPECT_EQ (created, instances);
    std::cout << "[ figures  ] " << formatName (format()) << ": " << created << " instances created and destroyed" << std::endl;
}

TEST_P (HostedPlugin, EveryRateAndBlockSize)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const int blockSizes[] = { 1, 17, 64, 256, 1024, 4096 };
    auto plugin = instantiate (format(), 44100.0, 512);
    Rig rig (*plugin, format());
    int preparations = 0;
    for (const double rate : rates)
        for (const int block : blockSizes)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, blocks of " + std::to_string (block));
            rig.prepare (rate, block);
            ++preparations;
            // Single samples only briefly: the point is the per-call path, not the duration.
            const int samples = block == 1 ? 300 : juce::jmax (3 * block, static_cast<int> (rate * 0.05));
            ASSERT_EQ (rig.run (samples, block, Signal::noise), "");
            ASSERT_GT (rig.lastPeak(), 0.0f);
        }

    expectRealtimeSafeThroughTheHost (rig);
    std::cout << "[ figures  ] " << formatName (format()) << ": " << preparations << " preparations, " << rig.blocks
              << " blocks" << std::endl;
}

// A host that prepares again, for a new rate, when no thread can start: the call returns through the
// framework's wrapper and the plug-in plays on.
TEST_P (HostedPlugin, PreparesWhenNoThreadCanStart)
{
    auto plugin = instantiate (format(), 44100.0, 512);
    Rig rig (*plugin, format());
    rig.prepare (44100.0, 512);
    ASSERT_EQ (rig.run (4410, 512, Signal::noise), "");
    {
        const ThreadStartFailure noThreads;
        ASSERT_FALSE (threadsCanStart());
        EXPECT_NO_THROW (rig.prepare (48000.0, 512));
    }
    ASSERT_EQ (rig.run (24000, 512, Signal::noise), "");
    EXPECT_GT (rig.lastPeak(), 0.0f);
}

// A host may hand over more than it announced. The plug-in must not crash or allocate for it; VST3
// answers such a block with silence, and the next block of the announced size is heard again.
TEST_P (HostedPlugin, BlockLargerThanPrepared)
{
    auto plugin = instantiate (format(), 48000.0, 256);
    Rig rig (*plugin, format());
    rig.prepare (48000.0, 256);
    ASSERT_EQ (rig.run (4800, 256, Signal::noise), "");
    for (const int oversized : { 257, 1024, 4096 })
    {
        ASSERT_EQ (rig.process (oversized, Signal::noise), "") << oversized;
        if (format() == Format::vst3)
            EXPECT_EQ (rig.lastPeak(), 0.0f) << oversized;
        ASSERT_EQ (rig.process (256, Signal::noise), "");
        EXPECT_GT (rig.lastPeak(), 0.0f) << "after " << oversized;
    }
    expectRealtimeSafeThroughTheHost (rig);
}

TEST_P (HostedPlugin, HostileInputStaysFiniteBoundedAndDiesAway)
{
    auto plugin = instantiate (format(), 48000.0, 512);
    Rig rig (*plugin, format());
    rig.prepare (48000.0, 4096);

    ASSERT_EQ (rig.run (24000, 512, Signal::silence), "");
    EXPECT_EQ (rig.lastPeak(), 0.0f) << "silence in, silence out";

    struct Step
    {
        Signal signal;
        double seconds;
        const char* name;
    };
    const Step steps[] = { { Signal::noise, 1.0, "full-scale noise" }, { Signal::dc, 0.5, "DC" }, { Signal::nan, 0.25, "NaN" }, { Signal::noise, 0.25, "noise after NaN" }, { Signal::infinity, 0.25, "infinity" }, { Signal::dc, 0.25, "DC after infinity" } };
    for (const auto& step : steps)
    {
        ASSERT_EQ (rig.run (static_cast<int> (48000.0 * step.seconds), 512, step.signal), "") << step.name;
        if (step.signal == Signal::noise || step.signal == Signal::dc)
            EXPECT_GT (rig.lastPeak(), 0.01f) << step.name << ": the plug-in went quiet for good";
    }

    // Silence again after enough silence.
    int silentBlocks = 0;
    const int maxBlocks = static_cast<int> (48000.0 * 30.0 / 4096);
    int blocks = 0;
    for (; blocks < maxBlocks && silentBlocks < 4; ++blocks)
    {
        ASSERT_EQ (rig.process (4096, Signal::silence), "");
        silentBlocks = rig.lastPeak() < 1.0e-5f ? silentBlocks + 1 : 0;
    }
    EXPECT_EQ (silentBlocks, 4) << "peak still " << rig.lastPeak();
    expectRealtimeSafeThroughTheHost (rig);
    std::cout << "[ figures  ] " << formatName (format()) << ": below -100 dBFS after " << blocks * 4096 / 48000.0
              << " s of silence" << std::endl;
}

TEST_P (HostedPlugin, AutomationEveryThirtyTwoSamples)
{
    auto plugin = instantiate (format(), 48000.0, 512);
    const auto parameters = realParameters (format(), *plugin);
    ASSERT_EQ (parameters.size(), 99u);
    Rig rig (*plugin, format());
    rig.prepare (48000.0, 512);
    juce::Random random (0xA070);
    constexpr int subBlocks = 1500;
    for (int i = 0; i < subBlocks; ++i)
    {
        randomise (parameters, random);
        ASSERT_EQ (rig.process (32, Signal::noise), "") << "sub-block " << i;
    }
    expectRealtimeSafeThroughTheHost (rig);
}

TEST_P (HostedPlugin, StateRoundTripGivesBackTheSameBytes)
{
    juce::Random random (0x57A7E);
    auto first = instantiate (format());
    Rig rig (*first, format());
    rig.prepare (48000.0, 512);
    randomise (realParameters (format(), *first), random);
    ASSERT_EQ (rig.process (512, Signal::noise), ""); // the host hands changes over with the next block
    first->setCurrentProgram (0);
    const auto saved = stateOf (*first);
    ASSERT_GT (saved.getSize(), 100u);
    EXPECT_EQ (stateOf (*first), saved);

    auto second = instantiate (format());
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (stateOf (*second), saved);
}

namespace
{
template <typename Done>
void dispatchUntil (Done&& done)
{
    while (! done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// Runs blocks on a thread of its own, the audio thread, until told to stop or the count is done.
// blockCount blocks; with untilStopped, on after them until stop(). A test that needs something done
// on another thread while audio runs waits for that rather than for a count of blocks, which a busy
// machine may finish first.
struct AudioThread
{
    AudioThread (Rig& r, int blockCount, bool untilStopped = false) : rig (r)
    {
        thread = std::thread ([this, blockCount, untilStopped] {
            for (int i = 0; fault.empty() && (i < blockCount || (untilStopped && ! stopped)); ++i)
                fault = rig.process (256, i % 8 == 0 ? Signal::silence : Signal::noise);
            done = true;
        });
    }
    ~AudioThread()
    {
        stop();
        join();
    }
    void stop() { stopped = true; }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
    Rig& rig;
    std::string fault;
    std::atomic<bool> stopped { false };
    std::atomic<bool> done { false };
    std::thread thread;
};
} // namespace

TEST_P (HostedPlugin, StateSetFromAnotherThreadWhileAudioRuns)
{
    juce::Random random (0xB6);
    auto plugin = instantiate (format());
    const auto parameters = realParameters (format(), *plugin);
    Rig rig (*plugin, format());
    rig.prepare (48000.0, 256);
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 6; ++i)
    {
        randomise (parameters, random);
        ASSERT_EQ (rig.process (256, Signal::noise), "");
        states.push_back (stateOf (*plugin));
    }

    int loads = 0;
    const auto blocksBefore = rig.blocks;
    {
        AudioThread audio (rig, 400, true);
        std::atomic<bool> loaderDone { false };
        std::thread loader ([&] {
            while (! audio.done)
            {
                const auto& s = states[static_cast<size_t> (loads % 6)];
                plugin->setStateInformation (s.getData(), static_cast<int> (s.getSize()));
                if (++loads == 12)
                    audio.stop();
            }
            loaderDone = true;
        });
        // The host may hand a state call to the message thread: keep it turning until the loader is out.
        dispatchUntil ([&] { return audio.done.load() && loaderDone.load(); });
        loader.join();
        audio.join();
        EXPECT_EQ (audio.fault, "");
    }
    EXPECT_GE (loads, 12);
    expectRealtimeSafeThroughTheHost (rig);

    // Still whole afterwards: a state set now reads back unchanged.
    plugin->setStateInformation (states[3].getData(), static_cast<int> (states[3].getSize()));
    EXPECT_EQ (stateOf (*plugin), states[3]);
    std::cout << "[ figures  ] " << formatName (format()) << ": " << loads << " states set during " << rig.blocks - blocksBefore << " blocks" << std::endl;
}

TEST_P (HostedPlugin, ParametersChangedFromAnotherThread)
{
    auto plugin = instantiate (format());
    const auto parameters = realParameters (format(), *plugin);
    ASSERT_EQ (parameters.size(), 99u);
    Rig rig (*plugin, format());
    rig.prepare (48000.0, 256);
    long changes = 0;
    {
        AudioThread audio (rig, 500);
        std::atomic<bool> changerDone { false };
        std::thread changer ([&] {
            juce::Random random (0xC4);
            while (! audio.done)
            {
                randomise (parameters, random);
                changes += static_cast<long> (parameters.size());
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            changerDone = true;
        });
        dispatchUntil ([&] { return audio.done.load() && changerDone.load(); });
        changer.join();
        audio.join();
        EXPECT_EQ (audio.fault, "");
    }
    EXPECT_EQ (rig.blocks, 500);
    EXPECT_GT (changes, 99);
    expectRealtimeSafeThroughTheHost (rig);
}

// The plate editor opened and closed, in a real window, while audio and automation run: the plug-in's
// block callback stays clean meanwhile, and each window is the editor at its own size.
TEST_P (HostedPlugin, EditorOpensAndClosesWhileAudioAndAutomationRun)
{
    auto plugin = instantiate (format());
    ASSERT_TRUE (plugin->hasEditor());
    const auto parameters = realParameters (format(), *plugin);
    Rig rig (*plugin, format());
    rig.prepare (48000.0, 256);
    int opened = 0;
    juce::Rectangle<int> firstSize;
    {
        AudioThread audio (rig, 1500, true);
        std::atomic<bool> changerDone { false };
        std::thread changer ([&] {
            juce::Random random (0xE7);
            while (! audio.done)
            {
                randomise (parameters, random);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
            changerDone = true;
        });
        while (! audio.done && opened < 3)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
            if (editor == nullptr)
                break;
            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
            const auto until = juce::Time::getMillisecondCounter() + 250;
            dispatchUntil ([&] { return juce::Time::getMillisecondCounter() > until; });
            if (opened == 0)
                firstSize = editor->getLocalBounds();
            editor->removeFromDesktop();
            editor.reset();
            ++opened;
        }
        audio.stop();
        dispatchUntil ([&] { return audio.done.load() && changerDone.load(); });
        changer.join();
        audio.join();
        EXPECT_EQ (audio.fault, "");
    }
    EXPECT_EQ (opened, 3);
    EXPECT_EQ (firstSize, juce::Rectangle<int> (0, 0, 1000, 782));
    expectRealtimeSafeThroughTheHost (rig);
    std::cout << "[ figures  ] " << formatName (format()) << ": editor opened " << opened << " times during "
              << rig.blocks << " blocks" << std::endl;
}

TEST_P (HostedPlugin, ProgramSwitchingWhileProcessing)
{
    auto plugin = instantiate (format());
    const int programs = plugin->getNumPrograms();
    if (format() == Format::vst3)
        ASSERT_EQ (programs, 23);
    if (programs < 2)
        GTEST_SKIP() << formatName (format()) << " host offers " << programs << " programs";

    Rig rig (*plugin, format());
    rig.prepare (48000.0, 256);
    {
        AudioThread audio (rig, 600);
        for (int i = 0; ! audio.done; ++i)
        {
            plugin->setCurrentProgram (i % programs);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        audio.join();
        EXPECT_EQ (audio.fault, "");
    }

    // Between blocks, from this (the message) thread: each program is taken up.
    for (int p = programs - 1; p >= 0; --p)
    {
        plugin->setCurrentProgram (p);
        ASSERT_EQ (rig.process (256, Signal::noise), "") << "program " << p;
        EXPECT_EQ (plugin->getCurrentProgram(), p);
    }
    expectRealtimeSafeThroughTheHost (rig);
}

// A program the host chooses: the plug-in applies it without reporting each value as the user's edit
// (a host that replays edits would undo a session restored after it; Ardour's real sessions test
// that), and asks the host to read the values again, so the host shows the program's values.
TEST_P (HostedPlugin, HostChosenProgramIsShownToTheHost)
{
    if (format() != Format::vst3)
        GTEST_SKIP() << "LV2 hosts choose programs as presets; the host tests cover those";
    auto plugin = instantiate (format());
    const auto parameters = realParameters (format(), *plugin);

    plugin->setCurrentProgram (1); // "Four Plates"
    const auto until = juce::Time::getMillisecondCounter() + 500;
    dispatchUntil ([&] { return juce::Time::getMillisecondCounter() > until; });

    EXPECT_EQ (plugin->getCurrentProgram(), 1);
    EXPECT_NEAR (parameters.at ("mix")->getValue(), 0.4f, 1.0e-6f);
    EXPECT_NEAR (parameters.at ("band1Size")->getValue(), parameters.at ("band1Size")->getValueForText ("0.75"), 1.0e-6f);
}

// A value the host sets before the first block is heard from the first sample, not glided to from
// where the plug-in was: an impulse at sample 0 comes out dry with Mix at 0 and not at all with Mix
// at 1. Again each time the host prepares anew (for LV2, a new activation). (The framework's LV2
// host carries its values through a state it saves and restores when it prepares, so they are set
// after it.)
TEST_P (HostedPlugin, FirstBlockStartsAtValuesSetBeforeIt)
{
    auto plugin = instantiate (format(), 48000.0, 512);
    const auto parameters = realParameters (format(), *plugin);
    ASSERT_EQ (parameters.count ("mix"), 1u);
    for (const float mix : { 1.0f, 0.0f, 1.0f })
    {
        plugin->prepareToPlay (48000.0, 512);
        parameters.at ("mix")->setValue (mix);
        juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
        buffer.clear();
        for (int c = 0; c < plugin->getTotalNumInputChannels(); ++c)
            buffer.setSample (c, 0, 1.0f);
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        for (int c = 0; c < plugin->getTotalNumOutputChannels(); ++c)
            EXPECT_NEAR (buffer.getSample (c, 0), 1.0f - mix, 1.0e-4f) << "Mix " << mix << ", channel " << c;
        plugin->releaseResources();
    }
}

TEST_P (HostedPlugin, EveryOfferedBusLayoutProcesses)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out, sidechain;
        bool supported;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::mono(), Set::stereo(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::quadraphonic(), Set::quadraphonic(), Set::disabled(), false },
    };

    auto plugin = instantiate (format());
    const auto parameters = realParameters (format(), *plugin);
    ASSERT_GE (plugin->getBusCount (true), 1);
    const bool hasSidechainBus = plugin->getBusCount (true) >= 2;
    int offered = 0;
    std::string offeredList;
    for (const auto& c : cases)
    {
        const auto label = c.in.getDescription() + " / " + c.out.getDescription() + " / sidechain " + c.sidechain.getDescription();
        SCOPED_TRACE (label.toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        if (hasSidechainBus)
            layout.inputBuses.add (c.sidechain);
        else if (! c.sidechain.isDisabled())
            continue;

        plugin->releaseResources();
        const bool accepted = plugin->setBusesLayout (layout);
        if (! c.supported)
        {
            EXPECT_FALSE (accepted);
            continue;
        }
        // VST3 offers every supported arrangement; LV2 ports are fixed, so the host offers what the bundle declares.
        if (format() == Format::vst3)
            EXPECT_TRUE (accepted);
        if (! accepted)
            continue;
        ++offered;
        offeredList += " [" + label.toStdString() + "]";
        Rig rig (*plugin, format());
        for (const float sidechainOn : { 0.0f, 1.0f })
        {
            parameters.at ("sc_on")->setValue (sidechainOn);
            rig.prepare (48000.0, 256);
            ASSERT_EQ (rig.run (12000, 256, Signal::noise), "") << "sc_on " << sidechainOn;
            EXPECT_GT (rig.lastPeak(), 0.0f);
        }
        expectRealtimeSafeThroughTheHost (rig);
    }
    EXPECT_GE (offered, 1);
    std::cout << "[ figures  ] " << formatName (format()) << " layouts processed:" << offeredList << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatLabel);

// The trap sees what it is meant to see, and only on the armed thread.
TEST (RealtimeTrapSelfCheck, CountsAllocationsAndLocksOnTheArmedThreadOnly)
{
    ASSERT_TRUE (RealtimeTrap::available());
    std::atomic<int> stage { 0 };
    std::thread other ([&] {
        while (stage.load() == 0)
            std::this_thread::yield();
        auto q = std::make_unique<double> (1.0);
        std::mutex m;
        m.lock();
        m.unlock();
        stage = 2;
    });

    std::mutex mutex;
    juce::CriticalSection section;
    RealtimeCounts before, after;
    {
        RealtimeTrap trap;
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        before = trap.counts();
        {
            const std::lock_guard<std::mutex> lock (mutex);
            const juce::ScopedLock scoped (section);
            auto p = std::make_unique<int[]> (16);
            struct alignas (64) Wide
            {
                float v[16];
            };
            auto wide = std::make_unique<Wide>(); // the aligned form
            static void* volatile escape = nullptr; // keeps the compiler from eliding either allocation
            escape = p.get();
            escape = wide.get();
        }
        after = trap.counts();
    }
    other.join();
    EXPECT_EQ (before.allocations, 0);
    EXPECT_EQ (before.locks, 0);
    EXPECT_EQ (after.allocations, 2);
    EXPECT_EQ (after.locks, 2);
}

// A function of this executable, found by name in its symbol table: what it does counts as watched.
extern "C" __attribute__ ((noinline)) void quelvaneTrapWatchedProbe (std::mutex& mutex)
{
    static void* volatile escape = nullptr;
    auto p = std::make_unique<int[]> (8);
    escape = p.get();
    const std::lock_guard<std::mutex> lock (mutex);
}

TEST (RealtimeTrapSelfCheck, CountsWhatPassesThroughWatchedCode)
{
    ASSERT_TRUE (RealtimeTrap::available());
    auto ranges = quelvane::testing::loadedFunctionRanges ("/proc/self/exe", "quelvaneTrapWatchedProbe");
    ASSERT_FALSE (ranges.empty()); // with a split-off cold part, two
    auto executable = quelvane::testing::loadedModuleCode ("/proc/self/exe");
    const auto contains = [&] (const void* f) {
        const auto a = reinterpret_cast<std::uintptr_t> (f);
        return std::any_of (executable.begin(), executable.end(), [&] (const auto& r) { return a > r.begin && a <= r.end; });
    };
    EXPECT_TRUE (contains (reinterpret_cast<const void*> (&quelvaneTrapWatchedProbe)));
    EXPECT_FALSE (contains (reinterpret_cast<const void*> (&std::strlen))); // the C library's
    for (auto r : executable)
    {
        r.group = 1;
        ranges.push_back (r);
    }

    std::mutex mutex;
    quelvane::testing::RealtimeCounts counts;
    std::string watchedReport;
    {
        RealtimeTrap trap (ranges);
        quelvaneTrapWatchedProbe (mutex);
        static void* volatile escape = nullptr;
        auto outside = std::make_unique<double> (2.0);
        escape = outside.get();
        counts = trap.counts();
        watchedReport = trap.report (RealtimeTrap::Events::watchedGroup0);
    }
    EXPECT_EQ (counts.allocations, 2);
    EXPECT_EQ (counts.locks, 1);
    EXPECT_EQ (counts.watched[0].allocations, 1);
    EXPECT_EQ (counts.watched[0].locks, 1);
    EXPECT_NE (watchedReport.find ("quelvaneTrapWatchedProbe"), std::string::npos) << watchedReport;
    EXPECT_EQ (counts.watched[1].allocations, 2); // both made by this executable's code
}
