// The editor's displays on the message thread: the analyzer's tick (two 2048-point transforms and
// 96 bands) with and without a new frame, and the paints the 33 ms timers ask for. Needs the
// framework; run under a virtual display (xvfb-run -a) on a machine without one.

#include "level_meter.h"
#include "quelvane_processor.h"
#include "spectrum_analyzer.h"
#include "vexo_look_and_feel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
using namespace quelvane;

// Components drawn as in the editor: under a parent that carries the kit's look.
struct Themed
{
    vexo_ui::VexoLookAndFeel look;
    juce::Component parent;

    Themed() { parent.setLookAndFeel (&look); }
    ~Themed()
    {
        parent.removeAllChildren();
        parent.setLookAndFeel (nullptr);
    }
};

// Noise with a few loud partials, so every band has something to compare.
void fillTap (SpectrumTap& tap)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
    for (int i = 0; i < SpectrumTap::frameSize; ++i)
    {
        const float tone = 0.3f * std::sin (0.0314f * static_cast<float> (i)) + 0.1f * std::sin (0.7f * static_cast<float> (i));
        tap.exchangeLeft[i] = tone + noise (random);
        tap.exchangeRight[i] = tone + noise (random);
    }
}

void analyzerTickWithFrame (benchmark::State& state)
{
    auto processor = std::make_unique<QuelvaneProcessor>();
    SpectrumAnalyzer analyzer (*processor);
    fillTap (processor->publishedSpectrum());
    for (auto _ : state)
    {
        processor->publishedSpectrum().spectrumReady.store (1);
        analyzer.tick();
        benchmark::DoNotOptimize (analyzer.bandLevels().data());
    }
}
BENCHMARK (analyzerTickWithFrame);

void analyzerTickWithoutFrame (benchmark::State& state)
{
    auto processor = std::make_unique<QuelvaneProcessor>();
    SpectrumAnalyzer analyzer (*processor);
    for (auto _ : state)
    {
        analyzer.tick();
        benchmark::DoNotOptimize (analyzer.bandLevels().data());
    }
}
BENCHMARK (analyzerTickWithoutFrame);

void analyzerPaint (benchmark::State& state)
{
    auto processor = std::make_unique<QuelvaneProcessor>();
    Themed themed;
    SpectrumAnalyzer analyzer (*processor);
    themed.parent.addAndMakeVisible (analyzer);
    analyzer.setBounds (0, 0, 372, 96);
    fillTap (processor->publishedSpectrum());
    processor->publishedSpectrum().spectrumReady.store (1);
    analyzer.tick();

    juce::Image image (juce::Image::ARGB, 372, 96, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        analyzer.paintEntireComponent (g, true);
    }
}
BENCHMARK (analyzerPaint);

void meterTickAndPaint (benchmark::State& state)
{
    Themed themed;
    float level = 0.5f;
    LevelMeter meter ("OUT", {}, [&level] (float& rms, float& peak) { rms = level; peak = level; });
    themed.parent.addAndMakeVisible (meter);
    meter.setBounds (0, 0, 100, 24);

    juce::Image image (juce::Image::ARGB, 100, 24, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        level = level > 0.9f ? 0.1f : level + 0.01f;
        meter.tick();
        juce::Graphics g (image);
        meter.paintEntireComponent (g, true);
    }
}
BENCHMARK (meterTickAndPaint);
} // namespace

int main (int argc, char** argv)
{
    // Components and timers expect the framework to be initialised, as in any host.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
