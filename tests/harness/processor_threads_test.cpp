// The processor where threads meet, built under a sanitizer: the audio thread against the mode-table
// worker, parameter and program changes, state saved and loaded from elsewhere, and the update
// checker's own thread. Each test checks its outcome too, so it also fails without a sanitizer.
#include "../engine/engine_test_support.h"
#include "../support/unique_temporary_path.h"
#include "plate_editor.h"
#include "quelvane_processor.h"
#include "update_checker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace
{

using quelvane::QuelvaneProcessor;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

void setNormalised (QuelvaneProcessor& processor, const juce::String& id, float value)
{
    processor.parameterTree().getParameter (id)->setValueNotifyingHost (value);
}

// Sidechain on and MIDI in, so the motions and controllers are part of every block.
std::unique_ptr<QuelvaneProcessor> preparedProcessor()
{
    auto processor = std::make_unique<QuelvaneProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor->setBusesLayout (layout));
    setNormalised (*processor, "sc_on", 1.0f);
    setNormalised (*processor, "midi_on", 1.0f);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

// An audio thread that runs until told to stop and reports whether every output sample was finite.
class AudioThread
{
public:
    explicit AudioThread (QuelvaneProcessor& p) : processor (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        keepRunning.store (false);
        if (thread.joinable())
            thread.join();
    }

    int blocks() const { return blocksDone.load(); }
    bool allFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        std::minstd_rand random (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        while (keepRunning.load())
        {
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, noise (random));
            midi.clear();
            midi.addEvent (juce::MidiMessage::pitchWheel (1, static_cast<int> (random() % 16384)), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, static_cast<int> (random() % 128)), 17);
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        finite.store (false);
            ++blocksDone;
        }
    }

    QuelvaneProcessor& processor;
    std::atomic<bool> keepRunning { true };
    std::atomic<bool> finite { true };
    std::atomic<int> blocksDone { 0 };
    std::thread thread;
};

void waitForBlocks (const AudioThread& audio, int count)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 600000;
    while (audio.blocks() < count && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

TEST (ProcessorThreads, GeometryChangesSwapWorkerTablesWhileAudioRuns)
{
    auto processor = preparedProcessor();
    const auto firstSequence = processor->plateEngine().appliedTableSequence();
    AudioThread audio (*processor);

    // Each plate size change asks the worker for a new table; the audio thread picks it up.
    for (int change = 0; change < 8; ++change)
    {
        const int seen = audio.blocks();
        setNormalised (*processor, "band" + juce::String (change % 4 + 1) + "Size", 0.2f + 0.07f * static_cast<float> (change));
        waitForBlocks (audio, seen + 40);
    }
    // The last table is built; a few blocks later the audio thread has taken it.
    ASSERT_TRUE (quelvane::testing::waitForBuiltTable (processor->plateEngine()));
    waitForBlocks (audio, audio.blocks() + 4);
    audio.stop();

    EXPECT_TRUE (audio.allFinite());
    EXPECT_GT (processor->plateEngine().appliedTableSequence(), firstSequence);
}

// The whole window on a live processor: its timers and paints read what the audio thread publishes
// while audio, automation (geometry changes swap mode tables) and the worker run on other threads.
TEST (ProcessorThreads, EditorDrawsALiveProcessorWhileAudioAutomationAndTableSwapsRun)
{
    // The editor keeps the user's zoom in a settings file under HOME: one of the test's own.
    const auto home = quelvane::test::uniqueTemporaryPath ("quelvane-threads");
    home.createDirectory();
    const juce::String realHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    auto processor = preparedProcessor();
    const auto firstSequence = processor->plateEngine().builtTableSequence();
    AudioThread audio (*processor);
    std::atomic<bool> automating { true };
    std::thread automation ([&] {
        std::minstd_rand random (23);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const char* ids[] { "band1Size", "band2Shape", "mix", "band1WaterX", "xover2", "plates", "band3Material", "decay" };
        while (automating.load())
        {
            setNormalised (*processor, ids[random() % std::size (ids)], unit (random));
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    juce::Image canvas (juce::Image::ARGB, 1000, 782, true, juce::SoftwareImageType());
    for (int opening = 0; opening < 3; ++opening)
    {
        quelvane::PlateEditor editor (*processor);
        std::vector<juce::Timer*> timers;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
            if (auto* t = dynamic_cast<juce::Timer*> (&c); t != nullptr && &c != &editor)
                timers.push_back (t);
            for (auto* child : c.getChildren())
                collect (*child);
        };
        collect (editor);
        for (int tick = 0; tick < 15; ++tick)
        {
            for (auto* t : timers) // as the message loop runs them
                t->timerCallback();
            editor.runTimerOnce();
            juce::Graphics g (canvas);
            editor.paintEntireComponent (g, true);
            waitForBlocks (audio, audio.blocks() + 2);
        }
    }
    automating.store (false);
    automation.join();
    ASSERT_TRUE (quelvane::testing::waitForBuiltTable (processor->plateEngine()));
    audio.stop();
    EXPECT_TRUE (audio.allFinite());
    EXPECT_GT (processor->plateEngine().builtTableSequence(), firstSequence);

    setenv ("HOME", realHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

TEST (ProcessorThreads, ParametersFromAnotherThreadWhileAudioRuns)
{
    auto processor = preparedProcessor();
    AudioThread audio (*processor);

    std::minstd_rand random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto& parameters = processor->getParameters();
    for (int round = 0; round < 400; ++round)
    {
        parameters[static_cast<int> (random() % static_cast<unsigned> (parameters.size()))]->setValueNotifyingHost (unit (random));
        if (round % 50 == 0)
            waitForBlocks (audio, audio.blocks() + 2);
    }
    waitForBlocks (audio, audio.blocks() + 4);
    audio.stop();
    EXPECT_TRUE (audio.allFinite());
}

TEST (ProcessorThreads, StateSavedAndLoadedFromAnotherThreadWhileAudioRuns)
{
    auto processor = preparedProcessor();
    processor->setCurrentProgram (3);
    juce::MemoryBlock third;
    processor->getStateInformation (third);
    processor->setCurrentProgram (9);
    juce::MemoryBlock ninth;
    processor->getStateInformation (ninth);
    ASSERT_NE (third, ninth);

    AudioThread audio (*processor);
    std::thread other ([&] {
        for (int i = 0; i < 30; ++i)
        {
            const auto& state = (i % 2 == 0) ? third : ninth;
            processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
            EXPECT_EQ (saved, state);
        }
    });
    // Meanwhile the message thread saves too, as a host's autosave would.
    for (int i = 0; i < 30; ++i)
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        EXPECT_TRUE (saved == third || saved == ninth);
    }
    other.join();
    waitForBlocks (audio, audio.blocks() + 4);
    audio.stop();

    EXPECT_TRUE (audio.allFinite());
    EXPECT_EQ (processor->getCurrentProgram(), 9);
}

// The window reads and stores its skin and zoom in the state while a host saves and restores it on
// its own thread: each read sees a whole state, before or after a restore.
TEST (ProcessorThreads, WindowSettingsWhileStateIsSavedAndLoadedFromAnotherThread)
{
    QuelvaneProcessor processor;
    processor.storeWindowSetting ("theme", "nightwire");
    juce::MemoryBlock nightwire;
    processor.getStateInformation (nightwire);
    processor.storeWindowSetting ("theme", "brasswork");
    juce::MemoryBlock brasswork;
    processor.getStateInformation (brasswork);

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 200; ++i)
        {
            const auto& state = (i % 2 == 0) ? nightwire : brasswork;
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }
        done = true;
    });
    quelvane::ThemeSettings theme { processor, "Quelvane", "vexoSteel" };
    quelvane::ZoomSettings zoom { processor, "Quelvane" };
    int reads = 0;
    while (! done.load() || reads < 200)
    {
        const auto shown = theme.currentThemeId();
        EXPECT_TRUE (shown == "nightwire" || shown == "brasswork") << shown;
        zoom.storeStateZoom (1.0 + 0.25 * (reads % 4));
        ++reads;
    }
    host.join();
}

TEST (ProcessorThreads, ProgramsSwitchWhileAudioRuns)
{
    auto processor = preparedProcessor();
    AudioThread audio (*processor);
    for (int i = 0; i < QuelvaneProcessor::programCount; ++i)
    {
        const int seen = audio.blocks();
        processor->setCurrentProgram (i);
        waitForBlocks (audio, seen + 3);
    }
    audio.stop();

    EXPECT_TRUE (audio.allFinite());
    EXPECT_EQ (processor->getCurrentProgram(), QuelvaneProcessor::programCount - 1);
}

// A loopback server that answers one request with the given body, for the checker's thread to read
// while the test thread polls the result.
class OneAnswerServer
{
public:
    explicit OneAnswerServer (juce::String bodyToSend) : body (std::move (bodyToSend))
    {
        EXPECT_TRUE (listener.createListener (0, "127.0.0.1"));
        thread = std::thread ([this] {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;
            char request[2048];
            client->waitUntilReady (true, 5000);
            juce::ignoreUnused (client->read (request, sizeof (request), false));
            const auto response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + juce::String (body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
            client->write (response.toRawUTF8(), static_cast<int> (response.getNumBytesAsUTF8()));
            client->waitUntilReady (true, 2000);
        });
    }

    ~OneAnswerServer()
    {
        listener.close();
        thread.join();
    }

    juce::URL url() const { return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/latest.json"); }

private:
    juce::String body;
    juce::StreamingSocket listener;
    std::thread thread;
};

TEST (ProcessorThreads, UpdateCheckerThreadHandsItsResultOver)
{
    OneAnswerServer server ("{\"latest\":\"9.0.0\"}");
    quelvane::UpdateChecker checker (server.url());
    checker.startCheck ("1.0.2");

    auto result = checker.getResult();
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (result.status == quelvane::UpdateChecker::checking && juce::Time::getMillisecondCounter() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        result = checker.getResult();
    }
    EXPECT_EQ (result.status, quelvane::UpdateChecker::updateAvailable);
    EXPECT_EQ (result.latestVersion, "9.0.0");
}

TEST (ProcessorThreads, UpdateCheckCancelledInFlightWhileAudioRuns)
{
    // A server that accepts and never answers keeps the request in flight until it is cancelled.
    juce::StreamingSocket silent;
    ASSERT_TRUE (silent.createListener (0, "127.0.0.1"));
    std::atomic<bool> connected { false };
    std::unique_ptr<juce::StreamingSocket> accepted;
    std::thread acceptor ([&] {
        accepted.reset (silent.waitForNextConnection());
        connected.store (accepted != nullptr);
    });

    auto processor = preparedProcessor();
    AudioThread audio (*processor);
    // The processor's own checker asks the harness's closed endpoint and fails on its own.
    processor->updateChecker().startCheck ("1.0.2");

    quelvane::UpdateChecker inFlight (juce::URL ("http://127.0.0.1:" + juce::String (silent.getBoundPort()) + "/latest.json"));
    inFlight.startCheck ("1.0.2");
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (! connected.load() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (connected.load());

    inFlight.cancelAndWait();
    EXPECT_FALSE (inFlight.isThreadRunning());
    // A cancelled check leaves the result as it was.
    EXPECT_EQ (inFlight.getResult().status, quelvane::UpdateChecker::checking);

    waitForBlocks (audio, audio.blocks() + 10);
    audio.stop();
    EXPECT_TRUE (audio.allFinite());
    processor.reset();

    silent.close();
    acceptor.join();
}

} // namespace
