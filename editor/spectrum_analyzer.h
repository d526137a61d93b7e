#pragma once

#include "themed_backdrop.h"
#include "spectrum_bands.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <complex>

namespace quelvane
{

class EditorLink;

// The output spectrum in 96 log-spaced bands with a falling peak line, from whole frames the
// processor hands over through its spectrum tap. Nothing is allocated after construction.
class SpectrumAnalyzer : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    explicit SpectrumAnalyzer (EditorLink&);

    void paint (juce::Graphics&) override;
    // One tick of the window's display clock (about 30 a second): takes the newest frame, lets the
    // bands and peaks fall, and draws again only when the picture moved.
    void tick();

    using Bands = std::array<float, spectrum::bandCount>;
    const Bands& bandLevels() const noexcept { return display; }
    const Bands& peakLevels() const noexcept { return peaks; }
    // Ticks that changed what the analyzer shows, each one repaint; the others draw nothing.
    int changedTicks() const noexcept { return changes; }

private:
    // Where the curves are drawn, in the component's units.
    struct Plot
    {
        float left = 0.0f, width = 0.0f, top = 0.0f, bottom = 0.0f, height = 0.0f;
    };
    Plot plot() const noexcept;
    static float bandX (int band, const Plot&) noexcept;
    void analyseLatestFrame() noexcept;
    void tracePath (juce::Path&, const Bands&, const Plot&) const;
    // The frame, grid and labels: all that a new spectrum leaves as it was.
    void paintBackdrop (juce::Graphics&) const;

    EditorLink& processor;
    juce::dsp::FFT fft { spectrum::fftOrder };
    std::array<float, spectrum::fftSize> window {};
    std::array<float, spectrum::fftSize> latestLeft {}, latestRight {};
    // Left in the real part and right in the imaginary: one complex transform gives both spectra.
    std::array<std::complex<float>, spectrum::fftSize> packed {}, transformed {};
    Bands display {}, peaks {};
    // Each band's curve and peak heights as drawn, in quarter units: a tick repaints where they move.
    struct Shown
    {
        int display = 0, peak = 0;
        bool operator!= (const Shown& o) const noexcept { return display != o.display || peak != o.peak; }
    };
    using Levels = std::array<Shown, spectrum::bandCount>;
    Levels shown {};
    int changes = 0;

    // The bins of each band only change with the sample rate.
    std::array<spectrum::BinRange, spectrum::bandCount> bins {};
    double binsSampleRate = -1.0;

    // Kept so that painting reuses their storage.
    juce::Path curve, area, peakLine;
    vexo_ui::ThemedBackdrop backdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};

} // namespace quelvane
