// The plate drawings on the message thread, rendered headless into images: one plate-view frame drawn
// from its cache (what the 33 ms timer asks for), the four thumbnails repainted, and the cache
// rebuilds that a metal change and a stiffness change cost. Zoom is the editor's (1.0 to 2.0). Run under a virtual display
// (xvfb-run -a) on a machine without one.

#include "parameter_catalogue.h"
#include "plate_thumbnail.h"
#include "plate_view.h"
#include "quelvane_processor.h"
#include "vexo_look_and_feel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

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

// Every change here is to the first band's plate.
void set (QuelvaneProcessor& processor, BandField field, float plain)
{
    auto* p = processor.parameterTree().getParameter (bandParameterId (0, field));
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

// A busy plate: limp, with water and orbit rings, so every layer is drawn.
void busyPlate (QuelvaneProcessor& processor)
{
    set (processor, BandField::stiffness, 0.3f);
    set (processor, BandField::water, 0.7f);
    set (processor, BandField::orbit, 0.6f);
    set (processor, BandField::size, 0.8f);
}

struct Frame
{
    juce::Image image;
    float zoom;

    Frame (int width, int height, float z)
        : image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (width) * z), juce::roundToInt (static_cast<float> (height) * z),
                 true, juce::SoftwareImageType()),
          zoom (z)
    {
    }

    void draw (juce::Component& component, juce::Point<int> at)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (zoom));
        g.setOrigin (at);
        component.paintEntireComponent (g, true);
    }
};

float zoomOf (const benchmark::State& state)
{
    return static_cast<float> (state.range (0)) / 100.0f;
}

void plateViewFrame (benchmark::State& state)
{
    auto processor = std::make_unique<QuelvaneProcessor>();
    busyPlate (*processor);
    Themed themed;
    PlateView view (processor->parameterTree());
    themed.parent.addAndMakeVisible (view);
    view.setBounds (0, 0, 556, 224);
    Frame frame (556, 224, zoomOf (state));
    frame.draw (view, {}); // builds the cache
    const int builds = view.cacheBuilds();
    for (auto _ : state)
    {
        frame.draw (view, {});
        benchmark::DoNotOptimize (frame.image.getPixelAt (100, 100));
    }
    if (view.cacheBuilds() != builds)
        state.SkipWithError ("a frame rebuilt the cache");
}
BENCHMARK (plateViewFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

// Each iteration switches the metal, so each frame rebuilds texture, paths and gradients first.
void plateViewCacheRebuild (benchmark::State& state)
{
    auto processor = std::make_unique<QuelvaneProcessor>();
    busyPlate (*processor);
    Themed themed;
    PlateView view (processor->parameterTree());
    themed.parent.addAndMakeVisible (view);
    view.setBounds (0, 0, 556, 224);
    Frame frame (556, 224, zoomOf (state));
    float metal = 0.0f;
    for (auto _ : state)
    {
        metal = metal > 0.0f ? 0.0f : 3.0f;
        set (*processor, BandField::material, metal);
        frame.draw (view, {});
        benchmark::DoNotOptimize (frame.image.getPixelAt (100, 100));
    }
}
BENCHMARK (plateViewCacheRebuild)->Arg (100)->Unit (benchmark::kMicrosecond);

// A stiffness sweep (the knob dragged): outline, grain and layers again, the patina kept.
void plateViewStiffnessRebuild (benchmark::State& state)
{
    auto processor = std::make_unique<QuelvaneProcessor>();
    busyPlate (*processor);
    Themed themed;
    PlateView view (processor->parameterTree());
    themed.parent.addAndMakeVisible (view);
    view.setBounds (0, 0, 556, 224);
    Frame frame (556, 224, zoomOf (state));
    float stiffness = 0.3f;
    for (auto _ : state)
    {
        stiffness = stiffness > 0.5f ? 0.3f : 0.7f;
        set (*processor, BandField::stiffness, stiffness);
        frame.draw (view, {});
        benchmark::DoNotOptimize (frame.image.getPixelAt (100, 100));
    }
}
BENCHMARK (plateViewStiffnessRebuild)->Arg (100)->Unit (benchmark::kMicrosecond);

struct Thumbnails
{
    std::unique_ptr<QuelvaneProcessor> processor = std::make_unique<QuelvaneProcessor>();
    Themed themed;
    std::array<std::unique_ptr<PlateThumbnail>, 4> cards;

    Thumbnails()
    {
        busyPlate (*processor);
        for (int b = 0; b < 4; ++b)
        {
            cards[static_cast<size_t> (b)] = std::make_unique<PlateThumbnail> (processor->parameterTree(), b);
            themed.parent.addAndMakeVisible (*cards[static_cast<size_t> (b)]);
            cards[static_cast<size_t> (b)]->setBounds (b * 244, 0, 234, 100);
            cards[static_cast<size_t> (b)]->setRangeText ("250 Hz-1 kHz");
        }
        cards[0]->focused = true;
        cards[3]->setActive (false);
    }

    void draw (Frame& frame)
    {
        for (int b = 0; b < 4; ++b)
            frame.draw (*cards[static_cast<size_t> (b)], { b * 244, 0 });
    }
};

// The four cards with their buttons and menus, as a repaint of the row draws them.
void fourThumbnails (benchmark::State& state)
{
    Thumbnails row;
    Frame frame (4 * 244, 100, zoomOf (state));
    row.draw (frame);
    for (auto _ : state)
    {
        row.draw (frame);
        benchmark::DoNotOptimize (frame.image.getPixelAt (100, 50));
    }
}
BENCHMARK (fourThumbnails)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

void thumbnailCacheRebuild (benchmark::State& state)
{
    Thumbnails row;
    Frame frame (234, 100, zoomOf (state));
    float metal = 0.0f;
    for (auto _ : state)
    {
        metal = metal > 0.0f ? 0.0f : 3.0f;
        set (*row.processor, BandField::material, metal);
        frame.draw (*row.cards[0], {});
        benchmark::DoNotOptimize (frame.image.getPixelAt (100, 50));
    }
}
BENCHMARK (thumbnailCacheRebuild)->Arg (100)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // Parameter trees, fonts and components expect the framework to be initialised, as in a host.
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
