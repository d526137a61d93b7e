// The whole window: how long it takes to open (construction to the first paint), and what the open,
// idle window costs while audio plays, at zoom 1 and 2. Needs the framework; run under a virtual
// display (xvfb-run -a) on a machine without one.

#include "plate_editor.h"
#include "quelvane_processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
using namespace quelvane;

juce::Image firstPaint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// The editor keeps the user's zoom in the user's settings file: benchmark under a home of its own.
struct PrivateHome
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quelvane-bench", {});
    PrivateHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~PrivateHome() { folder.deleteRecursively(); }
};

void BM_EditorOpen (benchmark::State& state)
{
    PrivateHome home;
    QuelvaneProcessor processor;
    for (auto _ : state)
    {
        PlateEditor editor (processor);
        benchmark::DoNotOptimize (firstPaint (editor));
    }
    state.SetLabel ("construction to first paint, 1000 x 782");
}
BENCHMARK (BM_EditorOpen)->Unit (benchmark::kMillisecond)->Iterations (20);

// One second of an open window while audio plays: the published values move, a spectrum frame
// arrives every 2048 samples at 48 kHz, every timer in the window fires at its rate (33 ms and the
// frame's 100 ms), and each component a timer fired repaints itself at the zoom. Reported as the
// share of one core that second takes.
void BM_IdleWindow (benchmark::State& state)
{
    PrivateHome home;
    const double zoom = static_cast<double> (state.range (0)) / 100.0;
    QuelvaneProcessor processor;
    processor.publishSampleRate (48000.0);
    PlateEditor editor (processor);
    editor.setSize (juce::roundToInt (1000 * zoom), juce::roundToInt (782 * zoom));

    std::vector<juce::Component*> animated;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
        if (dynamic_cast<PlateView*> (&c) != nullptr || dynamic_cast<LevelMeter*> (&c) != nullptr
            || dynamic_cast<SpectrumAnalyzer*> (&c) != nullptr)
            animated.push_back (&c);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (editor);

    float phase = 0.0f;
    int tick = 0;
    std::vector<juce::Image> canvases;
    for (auto* c : animated)
        canvases.emplace_back (juce::Image::ARGB, std::max (1, juce::roundToInt (c->getWidth() * zoom)),
                               std::max (1, juce::roundToInt (c->getHeight() * zoom)), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        for (int t = 0; t < 30; ++t, ++tick) // one second of 33 ms ticks
        {
            phase += 0.07f;
            auto& f = processor.publishedMotion();
            f.inputRms = 0.2f + 0.1f * std::sin (phase);
            f.inputPeak = 0.5f;
            f.outputRms = 0.25f;
            f.outputPeak = 0.6f + 0.3f * std::sin (phase * 3.0f);
            f.sloshPosition = 0.5f + 0.3f * std::sin (phase);
            f.sloshDepth = 0.7f;
            f.orbitPhase = phase;
            f.limiterGain = tick % 40 < 3 ? 0.9f : 1.0f;
            if (t % 2 == 0) // about 23 frames a second at 48 kHz
            {
                auto& tap = processor.publishedSpectrum();
                for (int i = 0; i < SpectrumTap::frameSize; ++i)
                    tap.exchangeLeft[i] = tap.exchangeRight[i] = 0.3f * std::sin (0.05f * static_cast<float> (i) + phase);
                tap.spectrumReady.store (1);
            }
            for (size_t i = 0; i < animated.size(); ++i)
            {
                if (auto* meter = dynamic_cast<LevelMeter*> (animated[i]))
                    meter->tick();
                else if (auto* analyzer = dynamic_cast<SpectrumAnalyzer*> (animated[i]))
                    analyzer->tick();
                else if (auto* view = dynamic_cast<PlateView*> (animated[i]))
                    view->tick();
                juce::Graphics g (canvases[i]);
                g.addTransform (juce::AffineTransform::scale (static_cast<float> (zoom)));
                animated[i]->paintEntireComponent (g, true);
            }
            if (tick % 3 == 0)
                editor.runTimerOnce();
        }
    }
    state.counters["core_share"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel ("zoom " + std::to_string (zoom).substr (0, 3) + ", " + std::to_string (animated.size()) + " animated components");
}
BENCHMARK (BM_IdleWindow)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
