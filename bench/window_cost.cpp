// What an open window costs while the plug-in plays, measured as a user runs it: the editor in a real
// top-level window on the display, the processor on an audio thread of its own at real-time pace
// (48 kHz, 256 frames), and the CPU time of the message thread, the framework's timer thread, the
// audio thread and the X server read from /proc over the same seconds, side by side.
//
//   xvfb-run -a -s "-screen 0 2400x1800x24" build/bench/quelvane-window-cost [--seconds 20]
//       [--zoom 1|2] [--case 1-4]   (one zoom or one case only, e.g. to profile it)
//
// Each figure is the median of four equal slices of the measured time, in percent of one core.

#include "plate_editor.h"
#include "quelvane_processor.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <tuple>

namespace
{
using namespace quelvane;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// CPU seconds a thread of this process has used so far, to the nanosecond (the kernel's clock of the
// thread, which /proc would round to its 10 ms ticks).
double threadCpuSeconds (pid_t task)
{
    const auto clock = static_cast<clockid_t> ((~static_cast<unsigned> (task) << 3) | 6u); // per thread, scheduled time
    timespec t {};
    if (clock_gettime (clock, &t) != 0)
        return 0.0;
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// The same for a whole other process, the X server.
double processCpuSeconds (pid_t pid)
{
    clockid_t clock {};
    timespec t {};
    if (clock_getcpuclockid (pid, &clock) != 0 || clock_gettime (clock, &t) != 0)
        return 0.0;
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

std::string threadName (pid_t task)
{
    std::ifstream in ("/proc/self/task/" + std::to_string (task) + "/comm");
    std::string name;
    std::getline (in, name);
    return name;
}

pid_t findThread (const std::string& name)
{
    const juce::File tasks ("/proc/self/task");
    for (const auto& entry : juce::RangedDirectoryIterator (tasks, false, "*", juce::File::findDirectories))
    {
        const auto task = static_cast<pid_t> (entry.getFile().getFileName().getIntValue());
        if (threadName (task) == name)
            return task;
    }
    return -1;
}

// The X server this process draws on, from the display's lock file.
pid_t xServerPid()
{
    const auto display = juce::String (std::getenv ("DISPLAY")).fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);
    return static_cast<pid_t> (juce::File ("/tmp/.X" + display + "-lock").loadFileAsString().trim().getIntValue());
}

// Pink noise (Voss-McCartney, 8 rows) in bursts: 300 ms on, 700 ms off, as a loose bar of music.
struct PinkBursts
{
    std::minstd_rand random { 7 };
    std::uniform_real_distribution<float> uniform { -1.0f, 1.0f };
    std::array<float, 8> rows {};
    float sum = 0.0f;
    long long counter = 0;
    long long position = 0;
    int periodSamples = static_cast<int> (sampleRate);

    float next()
    {
        ++counter;
        const int row = std::min (7, __builtin_ctzll (static_cast<unsigned long long> (counter)));
        sum -= rows[static_cast<size_t> (row)];
        rows[static_cast<size_t> (row)] = uniform (random);
        sum += rows[static_cast<size_t> (row)];
        const bool on = position++ % periodSamples < periodSamples * 3 / 10;
        return on ? 0.06f * (sum + uniform (random)) : 0.0f;
    }
};

struct Case
{
    const char* label;
    const char* program;
    bool input;
    bool sidechain;
};

constexpr Case cases[] = {
    { "(a) silence, Default Plate", "Default Plate", false, false },
    { "(b) pink bursts, Default Plate", "Default Plate", true, false },
    { "(c) pink bursts, Haunted Foundry", "Haunted Foundry", true, false },
    { "(c) pink bursts, Water Bowl + sidechain", "Water Bowl", true, true },
};

// The processor on a thread of its own, one block every 256 / 48000 s, as an audio device drives it.
class AudioThread
{
public:
    AudioThread (QuelvaneProcessor& p, const Case& c) : processor (p), which (c)
    {
        thread = std::thread ([this] { run(); });
        while (tid.load() == 0)
            std::this_thread::yield();
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }
    pid_t id() const { return tid.load(); }
    // CPU seconds the thread has spent inside the processor's block callback; the rest of its time is
    // its own waking and sleeping, as any host's audio thread has.
    double blockSeconds() const { return 1.0e-9 * static_cast<double> (blockNanos.load()); }

private:
    void run()
    {
        tid = static_cast<pid_t> (syscall (SYS_gettid));
        const int channels = processor.getTotalNumInputChannels() > 2 ? 4 : 2;
        juce::AudioBuffer<float> buffer (std::max (channels, 2), blockSize);
        juce::MidiBuffer midi;
        PinkBursts music, key;
        key.periodSamples = static_cast<int> (sampleRate * 0.5);
        const auto period = std::chrono::nanoseconds (static_cast<long long> (1.0e9 * blockSize / sampleRate));
        auto deadline = std::chrono::steady_clock::now();
        while (! stop.load())
        {
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                if (which.input)
                {
                    const float x = music.next();
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                if (which.sidechain && channels == 4)
                {
                    const float x = key.next();
                    buffer.setSample (2, i, x);
                    buffer.setSample (3, i, x);
                }
            }
            timespec before {}, after {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &before);
            processor.processBlock (buffer, midi);
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &after);
            blockNanos += (after.tv_sec - before.tv_sec) * 1000000000LL + (after.tv_nsec - before.tv_nsec);
            deadline += period;
            std::this_thread::sleep_until (deadline);
        }
    }

    QuelvaneProcessor& processor;
    const Case& which;
    std::atomic<bool> stop { false };
    std::atomic<pid_t> tid { 0 };
    std::atomic<long long> blockNanos { 0 };
    std::thread thread;
};

struct Figures
{
    double message = 0, timer = 0, audio = 0, block = 0, xServer = 0;
};

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// The plug-in and its window, as a host holds them; built and torn down on the message thread.
struct OpenPlugin
{
    std::unique_ptr<QuelvaneProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void* openPlugin (void* context)
{
    auto& [plugin, which, zoom] = *static_cast<std::tuple<OpenPlugin&, const Case&, double>*> (context);
    plugin.processor = std::make_unique<QuelvaneProcessor> (juce::URL ("http://127.0.0.1:9/latest.json"));
    auto& processor = *plugin.processor;
    if (which.sidechain)
    {
        auto buses = processor.getBusesLayout();
        buses.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
        processor.setBusesLayout (buses);
    }
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i) == which.program)
            processor.setCurrentProgram (i);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    plugin.editor.reset (processor.createEditorIfNeeded());
    plugin.editor->setSize (juce::roundToInt (layout::width * zoom), juce::roundToInt (layout::height * zoom));
    // A top-level window of its own, as a host's plug-in window holds the editor.
    plugin.editor->setTopLeftPosition (20, 20);
    plugin.editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
    plugin.editor->setVisible (true);
    return nullptr;
}

void* closePlugin (void* context)
{
    auto& plugin = *static_cast<OpenPlugin*> (context);
    plugin.editor.reset();
    plugin.processor->releaseResources();
    plugin.processor.reset();
    return nullptr;
}

// Runs off the message thread, which meanwhile runs the framework's own blocking loop as a host's does.
Figures measure (const Case& c, double zoom, double seconds)
{
    auto& messages = *juce::MessageManager::getInstance();
    OpenPlugin plugin;
    std::tuple<OpenPlugin&, const Case&, double> opening { plugin, c, zoom };
    messages.callFunctionOnMessageThread (openPlugin, &opening);

    std::vector<double> message, timer, audio, block, xServer;
    {
        AudioThread audioThread (*plugin.processor, c);
        std::this_thread::sleep_for (std::chrono::seconds (2)); // the first paints, the displays settling

        const pid_t self = getpid(); // the message thread is the process's first
        const pid_t timerThread = findThread ("JUCE Timer");
        const pid_t server = xServerPid();
        const auto slice = std::chrono::milliseconds (juce::roundToInt (seconds / 4.0 * 1000.0));
        for (int w = 0; w < 4; ++w)
        {
            const double m0 = threadCpuSeconds (self), a0 = threadCpuSeconds (audioThread.id()), b0 = audioThread.blockSeconds();
            const double t0 = timerThread > 0 ? threadCpuSeconds (timerThread) : 0.0;
            const double x0 = server > 0 ? processCpuSeconds (server) : 0.0;
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for (slice);
            const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            const auto share = [elapsed] (double before, double after) { return 100.0 * (after - before) / elapsed; };
            message.push_back (share (m0, threadCpuSeconds (self)));
            audio.push_back (share (a0, threadCpuSeconds (audioThread.id())));
            block.push_back (share (b0, audioThread.blockSeconds()));
            timer.push_back (timerThread > 0 ? share (t0, threadCpuSeconds (timerThread)) : 0.0);
            xServer.push_back (server > 0 ? share (x0, processCpuSeconds (server)) : 0.0);
        }
    }

    messages.callFunctionOnMessageThread (closePlugin, &plugin);
    return { median (message), median (timer), median (audio), median (block), median (xServer) };
}

// The editor keeps the user's zoom and skin in the user's settings file: run under a home of its own.
struct PrivateHome
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quelvane-window-cost", {});
    PrivateHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~PrivateHome() { folder.deleteRecursively(); }
};
} // namespace

int main (int argc, char** argv)
{
    double seconds = 20.0, onlyZoom = 0.0;
    int onlyCase = 0;
    for (int i = 1; i + 1 < argc; ++i)
    {
        const std::string option (argv[i]);
        if (option == "--seconds")
            seconds = std::max (1.0, std::atof (argv[i + 1]));
        else if (option == "--zoom")
            onlyZoom = std::atof (argv[i + 1]);
        else if (option == "--case")
            onlyCase = std::atoi (argv[i + 1]);
    }
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "needs a display: run under xvfb-run -a -s \"-screen 0 2400x1800x24\"\n");
        return 2;
    }

    PrivateHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    std::thread conductor ([seconds, onlyZoom, onlyCase] {
        std::printf ("| case | zoom | message thread | timer thread | audio thread | of which the block | X server |\n");
        std::printf ("|---|---|---|---|---|---|---|\n");
        for (const double zoom : { 1.0, 2.0 })
            for (int i = 0; i < static_cast<int> (std::size (cases)); ++i)
            {
                if ((onlyZoom > 0.0 && std::abs (zoom - onlyZoom) > 0.01) || (onlyCase > 0 && onlyCase != i + 1))
                    continue;
                const auto& c = cases[static_cast<size_t> (i)];
                const auto f = measure (c, zoom, seconds);
                std::printf ("| %s | %.0f | %.2f %% | %.2f %% | %.2f %% | %.2f %% | %.2f %% |\n", c.label, zoom, f.message,
                             f.timer, f.audio, f.block, f.xServer);
                std::fflush (stdout);
            }
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    conductor.join();
    return 0;
}
