#include "spectrum_analyzer.h"

#include "contrast.h"
#include "editor_link.h"
#include "vexo_look_and_feel.h"

#include <functional>
#include <limits>

namespace quelvane
{

namespace
{
    juce::Colour withAlphaByte (juce::Colour c, int alpha)
    {
        return c.withAlpha (static_cast<juce::uint8> (alpha));
    }

    template <size_t n>
    juce::Colour readableInk (const juce::Colour (&candidates)[n], juce::Colour background, double threshold)
    {
        double ratios[n];
        for (size_t i = 0; i < n; ++i)
            ratios[i] = vexo_ui::contrast::ratio (candidates[i], background);
        return candidates[spectrum::pickInk (ratios, static_cast<int> (n), threshold)];
    }
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer (EditorLink& p) : processor (p)
{
    spectrum::fillWindow (window.data());
    setInterceptsMouseClicks (false, false);
    // It fills its whole box, so a new spectrum repaints no card behind it.
    setOpaque (true);
    setTooltip ("Live output spectrum (post-processing). Lows are on the left, highs are on the right, and height "
                "shows level from -90 to 0 dB with left and right combined. The upper line holds each peak "
                "briefly, then falls.");
}

void SpectrumAnalyzer::tick()
{
    bool fresh = false;
    // Only the newest frame matters when several arrived between ticks.
    while (processor.takeSpectrum (latestLeft.data(), latestRight.data()))
        fresh = true;

    if (fresh)
        analyseLatestFrame();
    else
        for (auto& d : display)
            d *= spectrum::bandSink;

    for (auto& p : peaks)
        p = std::max (p - spectrum::peakDrop, 0.0f);

    // The curve and the peak line only move between where they were and where they go: the area
    // under both is filled alike before and after. So a few bands at a time, only the stretch of
    // height they swept is drawn again, a mitred spike of the strokes (three widths) around it.
    const Plot p = plot();
    Levels now;
    for (size_t i = 0; i < display.size(); ++i)
        now[i] = { spectrum::quarterUnits (display[i], p.height), spectrum::quarterUnits (peaks[i], p.height) };
    bool changed = false;
    constexpr int bandsPerStretch = 8;
    for (int first = 0; first < spectrum::bandCount; first += bandsPerStretch)
    {
        // A stretch reaches one band past each end: the lines from there are its own too.
        const int lo = std::max (first - 1, 0), hi = std::min (first + bandsPerStretch, spectrum::bandCount - 1);
        bool moved = false;
        int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
        for (int i = lo; i <= hi; ++i)
        {
            const auto& a = shown[static_cast<size_t> (i)];
            const auto& b = now[static_cast<size_t> (i)];
            moved = moved || a != b;
            lowest = std::min ({ lowest, a.display, a.peak, b.display, b.peak });
            highest = std::max ({ highest, a.display, a.peak, b.display, b.peak });
        }
        if (! moved)
            continue;
        changed = true;
        const float x0 = bandX (lo, p), x1 = bandX (hi, p);
        const float top = p.bottom - 0.25f * static_cast<float> (highest), bottom = p.bottom - 0.25f * static_cast<float> (lowest);
        repaint (juce::Rectangle<float> (x0, top, x1 - x0, bottom - top).expanded (5.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds()));
    }
    shown = now;
    if (changed)
        ++changes;
}

float SpectrumAnalyzer::bandX (int band, const Plot& p) noexcept
{
    return p.left + (static_cast<float> (band) / (spectrum::bandCount - 1)) * p.width;
}

SpectrumAnalyzer::Plot SpectrumAnalyzer::plot() const noexcept
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    Plot p;
    p.left = 6.0f;
    p.width = std::max (w - 12.0f, 0.0f);
    p.height = spectrum::curveHeightOf (h);
    p.top = 6.0f + std::min (12.0f, std::max (h - 12.0f, 0.0f));
    p.bottom = p.top + p.height;
    return p;
}

void SpectrumAnalyzer::analyseLatestFrame() noexcept
{
    // A silent frame reads zero in every band: the transforms would give exactly that.
    const auto silent = [] (const std::array<float, spectrum::fftSize>& samples) {
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples.data(), spectrum::fftSize);
        return ! (range.getStart() < 0.0f) && ! (range.getEnd() > 0.0f);
    };
    if (silent (latestLeft) && silent (latestRight))
    {
        for (size_t i = 0; i < display.size(); ++i)
        {
            display[i] = spectrum::followFrame (display[i], 0.0f);
            peaks[i] = std::max (peaks[i], display[i]);
        }
        return;
    }

    for (size_t n = 0; n < packed.size(); ++n)
        packed[n] = { latestLeft[n] * window[n], latestRight[n] * window[n] };
    fft.perform (packed.data(), transformed.data(), false);

    const double sampleRate = processor.displaySampleRate();
    if (! std::equal_to<double>() (sampleRate, binsSampleRate)) // exactly: the bins follow any new rate
    {
        for (int i = 0; i < spectrum::bandCount; ++i)
            bins[static_cast<size_t> (i)] = spectrum::bandBins (i, sampleRate);
        binsSampleRate = sampleRate;
    }

    // With z = l + i r, |L(k)|^2 + |R(k)|^2 = (|Z(k)|^2 + |Z(N - k)|^2) / 2.
    constexpr size_t mask = spectrum::fftSize - 1;
    const auto squared = [] (std::complex<float> z) { return z.real() * z.real() + z.imag() * z.imag(); };
    for (size_t i = 0; i < bins.size(); ++i)
    {
        float power = 0.0f;
        for (int j = bins[i].lo; j <= bins[i].hi; ++j)
        {
            const auto k = static_cast<size_t> (j);
            power = std::max (power, 0.5f * (squared (transformed[k]) + squared (transformed[(spectrum::fftSize - k) & mask])));
        }
        display[i] = spectrum::followFrame (display[i], spectrum::levelOf (std::sqrt (power)));
        peaks[i] = std::max (peaks[i], display[i]);
    }
}

void SpectrumAnalyzer::tracePath (juce::Path& path, const Bands& levels, const Plot& p) const
{
    path.clear();
    for (int i = 0; i < spectrum::bandCount; ++i)
    {
        const float x = bandX (i, p);
        const float y = p.bottom - levels[static_cast<size_t> (i)] * p.height;
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
}

void SpectrumAnalyzer::paintBackdrop (juce::Graphics& g) const
{
    const auto& theme = vexo_ui::themeFor (*this);
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    g.fillAll (theme.surface); // the card it sits on, seen at the corners
    g.setColour (theme.background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);

    const Plot p = plot();

    // Chosen for the theme, as any theme may sit behind the plot. The labels are plain 8.5 units,
    // whose thin strokes (Brasswork's serif most) never cover a whole pixel at zoom 1: the dim ink
    // needs about twice 4.5:1 to be measured at 4.5:1 there.
    const juce::Colour labelInk = readableInk ({ theme.backgroundTextDim, theme.backgroundText }, theme.background, 9.0);

    g.setFont (vexo_ui::themeFont (*this, 8.5f));
    const int labelY = static_cast<int> (p.bottom) - 10;
    const auto label = [&] (const char* text, int x, juce::Justification justification) {
        g.setColour (labelInk);
        g.drawText (text, x, labelY, 24, 10, justification, true);
    };

    // The grid stays on a 20 Hz to 20 kHz axis at every sample rate.
    label ("20", 8, juce::Justification::left);
    const char* const gridLabels[] { "100", "1k", "10k" };
    for (int k = 0; k < 3; ++k)
    {
        const int x = static_cast<int> (p.left + spectrum::gridFractions[k] * p.width);
        if (p.top < p.bottom)
        {
            g.setColour (withAlphaByte (theme.outline, 0x80));
            g.fillRect (juce::Rectangle<float> (static_cast<float> (x), p.top, 1.0f, p.bottom - p.top));
        }
        if (k < 2)
            label (gridLabels[k], x + 2, juce::Justification::left);
        else
            label (gridLabels[k], x - 26, juce::Justification::right);
    }
    label ("20k", static_cast<int> (p.left + p.width) - 26, juce::Justification::right);

    g.setColour (theme.backgroundText);
    g.setFont (vexo_ui::themeFont (*this, 9.0f, true));
    g.drawText ("OUTPUT", 6, 2, 120, 12, juce::Justification::left, true);
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    backdrop.paint (g, getLocalBounds(), theme, [this] (juce::Graphics& b) { paintBackdrop (b); });

    const Plot p = plot();
    const juce::Colour curveInk = readableInk ({ theme.accent, theme.accentAlt, theme.backgroundText }, theme.background, 3.0);
    tracePath (curve, display, p);
    tracePath (area, display, p);
    area.lineTo (p.left + p.width, p.bottom);
    area.lineTo (p.left, p.bottom);
    area.closeSubPath();
    g.setColour (withAlphaByte (curveInk, 0x2e));
    g.fillPath (area);
    g.setColour (curveInk);
    g.strokePath (curve, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    tracePath (peakLine, peaks, p);
    g.setColour (withAlphaByte (theme.backgroundText, 0x8c));
    g.strokePath (peakLine, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace quelvane
