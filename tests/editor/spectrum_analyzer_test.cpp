#include "editor_test_support.h"
#include "spectrum_analyzer.h"
#include "spectrum_bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
constexpr double twoPi = 6.283185307179586;

// One frame through the tap as the audio thread hands it over: the frame is published when the
// sample after it arrives.
void publishFrame (SpectrumTap& tap, const std::function<float (int)>& left, const std::function<float (int)>& right)
{
    std::vector<float> l (SpectrumTap::frameSize + 1), r (SpectrumTap::frameSize + 1);
    for (int i = 0; i < SpectrumTap::frameSize; ++i)
    {
        l[static_cast<size_t> (i)] = left (i);
        r[static_cast<size_t> (i)] = right (i);
    }
    tap.reset();
    tap.push (l.data(), r.data(), static_cast<int> (l.size()));
}

std::function<float (int)> sine (double hz, double sampleRate, float amplitude = 1.0f)
{
    return [=] (int i) { return amplitude * static_cast<float> (std::sin (twoPi * hz * i / sampleRate)); };
}

float silence (int) { return 0.0f; }

int loudestBand (const SpectrumAnalyzer::Bands& bands)
{
    return static_cast<int> (std::max_element (bands.begin(), bands.end()) - bands.begin());
}
} // namespace

TEST (SpectrumBands, WindowIsHannSummingToTheFrameSize)
{
    std::array<float, spectrum::fftSize> w {};
    spectrum::fillWindow (w.data());
    double sum = 0.0;
    for (const float x : w)
        sum += x;
    EXPECT_NEAR (sum, 2048.0, 1.0e-3);
    EXPECT_EQ (w.front(), 0.0f);
    EXPECT_EQ (w.back(), 0.0f);
    for (int i = 0; i < spectrum::fftSize; ++i)
        ASSERT_NEAR (w[static_cast<size_t> (i)], w[static_cast<size_t> (spectrum::fftSize - 1 - i)], 1.0e-5f) << i;
    EXPECT_NEAR (w[1023], 2048.0 / 1023.5, 1.0e-4); // the raw window sums to 1023.5
}

TEST (SpectrumBands, BinsOfABand)
{
    struct Case
    {
        double sampleRate;
        int band;
        int lo, hi;
    };
    const Case cases[] {
        { 44100.0, 0, 1, 1 }, // under one bin width: bin 1, never DC
        { 44100.0, 53, 43, 47 }, // 944 to 1015 Hz
        { 44100.0, 95, 928, 998 }, // from 20 kHz
        { 32000.0, 95, 1024, 1024 }, // from Nyquist: nothing above the first half
        { 96000.0, 95, 426, 458 }, // the bands still end at 20 kHz
        { 8000.0, 95, 1024, 1024 },
    };
    for (const auto& c : cases)
    {
        const auto bins = spectrum::bandBins (c.band, c.sampleRate);
        EXPECT_EQ (bins.lo, c.lo) << c.sampleRate << " Hz, band " << c.band;
        EXPECT_EQ (bins.hi, c.hi) << c.sampleRate << " Hz, band " << c.band;
    }
}

TEST (SpectrumBands, EveryBandReadsBinsOneToTenTwentyFourInOrder)
{
    for (const double rate : { -1.0, 0.0, 4000.0, 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        int previousLo = 1;
        for (int band = 0; band < spectrum::bandCount; ++band)
        {
            const auto bins = spectrum::bandBins (band, rate);
            ASSERT_GE (bins.lo, previousLo) << rate << " Hz, band " << band;
            ASSERT_LE (bins.lo, bins.hi) << rate << " Hz, band " << band;
            ASSERT_LE (bins.hi, spectrum::lastBin) << rate << " Hz, band " << band;
            previousLo = bins.lo;
        }
    }
    // Rates below 8 kHz are read as 8 kHz.
    for (int band = 0; band < spectrum::bandCount; ++band)
        for (const double rate : { 0.0, 4000.0 })
        {
            EXPECT_EQ (spectrum::bandBins (band, rate).lo, spectrum::bandBins (band, 8000.0).lo) << band;
            EXPECT_EQ (spectrum::bandBins (band, rate).hi, spectrum::bandBins (band, 8000.0).hi) << band;
        }
}

TEST (SpectrumBands, BandsBelowTwoBinWidthsAllReadBinOne)
{
    const double binWidth = 44100.0 / 2048.0;
    int below = 0;
    for (int band = 0; band < spectrum::bandCount; ++band)
    {
        const double top = 20.0 * std::pow (1000.0, (band + 1) / 95.0);
        const auto bins = spectrum::bandBins (band, 44100.0);
        if (top < 2.0 * binWidth)
        {
            ++below;
            EXPECT_EQ (bins.lo, 1) << band;
            EXPECT_EQ (bins.hi, 1) << band;
        }
        else
        {
            EXPECT_GT (bins.hi, 1) << band;
        }
    }
    EXPECT_EQ (below, 10); // 20 to 43 Hz
}

TEST (SpectrumBands, MagnitudeToHeight)
{
    struct Case
    {
        float magnitude, level;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& c : { Case { 1024.0f, 1.0f }, Case { 1024.0f * std::pow (10.0f, -45.0f / 20.0f), 0.5f },
                           Case { 4096.0f, 1.0f }, Case { 1024.0e-5f, 0.0f }, Case { 0.0f, 0.0f }, Case { -3.0f, 0.0f },
                           Case { nan, 0.0f } })
        EXPECT_NEAR (spectrum::levelOf (c.magnitude), c.level, 1.0e-5f) << c.magnitude;
}

TEST (SpectrumBands, FrameRisesAtOnceAndEasesDown)
{
    EXPECT_EQ (spectrum::followFrame (0.2f, 0.9f), 0.9f);
    EXPECT_FLOAT_EQ (spectrum::followFrame (0.9f, 0.2f), 0.9f - 0.7f * 0.35f);
    EXPECT_EQ (spectrum::followFrame (0.5f, 0.5f), 0.5f);
}

TEST (SpectrumBands, InkIsTheFirstReadableOrTheMostContrasting)
{
    struct Case
    {
        std::vector<double> ratios;
        double threshold;
        int chosen;
    };
    const Case cases[] {
        { { 3.2, 7.0, 9.0 }, 3.0, 0 }, // first that reaches
        { { 2.9, 3.0, 9.0 }, 3.0, 1 }, // reaching is enough
        { { 1.5, 2.5, 2.0 }, 3.0, 1 }, // none: the highest
        { { 2.5, 1.5, 2.5 }, 3.0, 0 }, // tie: the earlier
        { { 4.4, 4.49 }, 4.5, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (spectrum::pickInk (c.ratios.data(), static_cast<int> (c.ratios.size()), c.threshold), c.chosen);
}

class SpectrumAnalyzerFeed : public ::testing::Test
{
protected:
    QuelvaneProcessor processor;
    SpectrumAnalyzer analyzer { processor };
};

TEST_F (SpectrumAnalyzerFeed, FullScaleSineReadsZeroDecibelsInItsBand)
{
    bool self = true, children = true;
    analyzer.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_TRUE (analyzer.getTooltip().startsWith ("Live output spectrum (post-processing)."));

    processor.publishSampleRate (44100.0);
    publishFrame (processor.publishedSpectrum(), sine (1000.0, 44100.0), silence);
    ASSERT_EQ (processor.publishedSpectrum().spectrumReady.load(), 1);
    analyzer.tick();
    EXPECT_EQ (processor.publishedSpectrum().spectrumReady.load(), 0);

    const auto& bands = analyzer.bandLevels();
    EXPECT_EQ (loudestBand (bands), 53);
    EXPECT_NEAR (bands[53], 1.0f, 0.02f); // Hann's scalloping between bins costs under 1.5 dB
    EXPECT_LT (bands[20], 0.2f);
    EXPECT_LT (bands[85], 0.2f);

    // -45 dBFS in both channels: half height, the channels combined (+3 dB).
    publishFrame (processor.publishedSpectrum(), sine (1000.0, 44100.0, 0.005623f), sine (1000.0, 44100.0, 0.005623f));
    for (int i = 0; i < 40; ++i) // eases down to the new level
    {
        analyzer.tick();
        publishFrame (processor.publishedSpectrum(), sine (1000.0, 44100.0, 0.005623f), sine (1000.0, 44100.0, 0.005623f));
    }
    EXPECT_NEAR (bands[53], 0.5f + 3.0f / 90.0f, 0.02f);
}

// Both channels go through one transform: each reads alone at full height in its own band, and two
// tones, one a side, each show in theirs without a trace of the other's mirror image.
TEST_F (SpectrumAnalyzerFeed, EachChannelReadsInItsOwnBandAlone)
{
    processor.publishSampleRate (44100.0);
    for (const bool right : { false, true })
    {
        SpectrumAnalyzer fresh (processor);
        publishFrame (processor.publishedSpectrum(), right ? silence : sine (1000.0, 44100.0), right ? sine (1000.0, 44100.0) : silence);
        fresh.tick();
        EXPECT_EQ (loudestBand (fresh.bandLevels()), 53) << right;
        EXPECT_NEAR (fresh.bandLevels()[53], 1.0f, 0.02f) << right;
    }

    SpectrumAnalyzer fresh (processor);
    publishFrame (processor.publishedSpectrum(), sine (1000.0, 44100.0), sine (8000.0, 44100.0));
    fresh.tick();
    const auto& bands = fresh.bandLevels();
    EXPECT_NEAR (bands[53], 1.0f, 0.02f);
    float high = 0.0f;
    int highBand = 0;
    for (int i = 70; i < spectrum::bandCount; ++i)
        if (bands[static_cast<size_t> (i)] > high)
        {
            high = bands[static_cast<size_t> (i)];
            highBand = i;
        }
    EXPECT_NEAR (high, 1.0f, 0.02f);
    EXPECT_NEAR (highBand, 82, 1); // 8 kHz, 0.87 of the way along the 20 Hz to 20 kHz axis
    // Nothing else rises above the window's skirts.
    for (int i = 0; i < spectrum::bandCount; ++i)
    {
        if (std::abs (i - 53) > 3 && std::abs (i - highBand) > 3)
        {
            EXPECT_LT (bands[static_cast<size_t> (i)], 0.25f) << i;
        }
    }
}

TEST_F (SpectrumAnalyzerFeed, BandsFollowThePublishedSampleRate)
{
    // 15 kHz: band 91 of a 20 Hz to 20 kHz axis; band 94 of one that ends at 16 kHz. The host may
    // change the rate while the window is open.
    struct Case
    {
        double sampleRate;
        int band;
    };
    for (const auto& c : { Case { 44100.0, 91 }, Case { 32000.0, 94 }, Case { 44100.0, 91 } })
    {
        processor.publishSampleRate (c.sampleRate);
        for (int frame = 0; frame < 8; ++frame) // the previous rate's curve eases away
        {
            publishFrame (processor.publishedSpectrum(), sine (15000.0, c.sampleRate), sine (15000.0, c.sampleRate));
            analyzer.tick();
        }
        EXPECT_EQ (loudestBand (analyzer.bandLevels()), c.band) << c.sampleRate;
    }
}

TEST_F (SpectrumAnalyzerFeed, WithoutNewFramesTheCurveSinksAndThePeaksFall)
{
    publishFrame (processor.publishedSpectrum(), sine (1000.0, 44100.0), sine (3000.0, 44100.0));
    analyzer.tick();
    const auto shown = analyzer.bandLevels();
    // The peaks took the frame, then fell one step on the same tick.
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_FLOAT_EQ (analyzer.peakLevels()[i], std::max (shown[i] - 0.012f, 0.0f)) << i;

    for (int tick = 1; tick <= 3; ++tick)
    {
        analyzer.tick();
        for (size_t i = 0; i < shown.size(); ++i)
        {
            ASSERT_NEAR (analyzer.bandLevels()[i], shown[i] * std::pow (0.9f, static_cast<float> (tick)), 1.0e-6f) << i;
            ASSERT_NEAR (analyzer.peakLevels()[i], std::max (shown[i] - 0.012f * static_cast<float> (tick + 1), 0.0f), 1.0e-6f)
                << i;
        }
    }

    // A quieter frame eases the curve down; the peaks fall no faster for it.
    const auto before = analyzer.bandLevels();
    const auto peaksBefore = analyzer.peakLevels();
    publishFrame (processor.publishedSpectrum(), silence, silence);
    analyzer.tick();
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const float eased = before[i] * 0.65f;
        ASSERT_NEAR (analyzer.bandLevels()[i], eased, 1.0e-6f) << i;
        ASSERT_NEAR (analyzer.peakLevels()[i], std::max (std::max (peaksBefore[i], eased) - 0.012f, 0.0f), 1.0e-6f) << i;
    }
}

// A 372 x 96 analyzer as in the panel: the plot runs from x 6 over 360 px and from y 18 to 90.
class SpectrumAnalyzerDrawing : public ::testing::Test
{
protected:
    juce::Image draw (const vexo_ui::ThemeDescriptor& theme)
    {
        host.look.setTheme (theme);
        return renderComponent (analyzer, theme.background);
    }

    // An impulse has a flat spectrum; this one stands above 0 dB in every band.
    void fillEveryBand()
    {
        publishFrame (
            processor.publishedSpectrum(), [] (int i) { return i == 1023 ? 600.0f : 0.0f; },
            silence);
        analyzer.tick();
    }

    void SetUp() override { host.hold (analyzer, { 0, 0, 372, 96 }); }

    QuelvaneProcessor processor;
    SpectrumAnalyzer analyzer { processor };
    ThemedHost host;
};

TEST_F (SpectrumAnalyzerDrawing, GridStaysAtTheDecadesOfA20kHzAxis)
{
    const auto& theme = vexo_ui::defaultTheme();
    processor.publishSampleRate (32000.0);
    const auto image = draw (theme);
    const auto line = theme.background.overlaidWith (theme.outline.withAlpha (static_cast<juce::uint8> (0x80)));
    for (const int x : { 89, 209, 329 }) // 6 + 360 * log10 (f / 20) / 3 for 100 Hz, 1 kHz, 10 kHz
    {
        EXPECT_LE (channelDistance (image.getPixelAt (x, 54), line), 1) << x;
        EXPECT_LE (channelDistance (image.getPixelAt (x + 1, 54), theme.background), 1) << x;
        EXPECT_LE (channelDistance (image.getPixelAt (x, 20), line), 1) << x; // from the caption's foot
    }
}

TEST_F (SpectrumAnalyzerDrawing, CurveInkIsTheFirstThatReadsOnTheBackground)
{
    fillEveryBand();
    ASSERT_NEAR (analyzer.bandLevels()[40], 1.0f, 1.0e-6f);

    const auto grey = juce::Colour (0xff777777);
    struct Case
    {
        const char* what;
        juce::Colour background, accent, accentAlt, backgroundText;
        int chosen;
    };
    const Case cases[] {
        { "accent reads", juce::Colour (0xff101010), juce::Colour (0xffffd000), juce::Colour (0xff40e0ff), juce::Colours::white, 0 },
        { "accent too dark", juce::Colour (0xff101010), juce::Colour (0xff202060), juce::Colour (0xff40e0ff), juce::Colours::white, 1 },
        { "both accents too dark", juce::Colour (0xff101010), juce::Colour (0xff202060), juce::Colour (0xff203020), juce::Colours::white, 2 },
        // Red 1.1, blue 1.9 and green 1.3 to 1 on grey: none reaches 3, blue contrasts most.
        { "none reads", grey, juce::Colour (0xffff0000), juce::Colour (0xff0000ff), juce::Colour (0xff00a000), 1 },
    };
    for (const auto& c : cases)
    {
        auto theme = vexo_ui::defaultTheme();
        theme.background = c.background;
        theme.accent = c.accent;
        theme.accentAlt = c.accentAlt;
        theme.backgroundText = c.backgroundText;
        const juce::Colour inks[] { c.accent, c.accentAlt, c.backgroundText };
        const auto image = draw (theme);
        // Under the curve: the plot filled with the ink at alpha 0x2e.
        const auto fill = c.background.overlaidWith (inks[c.chosen].withAlpha (static_cast<juce::uint8> (0x2e)));
        EXPECT_LE (channelDistance (image.getPixelAt (150, 54), fill), 2) << c.what;
    }
}

// Ticks that do not change what the analyzer shows repaint nothing: after a frame the curve sinks and
// the peaks fall, repainting, until all rest at the floor, and from then on a silent analyzer draws
// nothing. A tick that skipped its repaint leaves at most a few edge pixels behind.
TEST_F (SpectrumAnalyzerFeed, OnlyTicksThatChangeThePictureRepaint)
{
    ThemedHost host;
    host.hold (analyzer, { 0, 0, 372, 96 });
    const auto background = host.look.theme().background;

    analyzer.tick();
    EXPECT_EQ (analyzer.changedTicks(), 0) << "nothing arrived, nothing to draw";

    publishFrame (processor.publishedSpectrum(), sine (1000.0, 44100.0), sine (3000.0, 44100.0));
    analyzer.tick();
    EXPECT_EQ (analyzer.changedTicks(), 1);

    auto lastShown = renderComponent (analyzer, background);
    int ticks = 0;
    for (; ticks < 400; ++ticks)
    {
        const int before = analyzer.changedTicks();
        analyzer.tick();
        const auto now = renderComponent (analyzer, background);
        if (analyzer.changedTicks() != before)
            lastShown = now;
        else
            EXPECT_LE (pixelsFartherThan (now, lastShown, 8), 24) << "tick " << ticks << " skipped a visible change";
        if (ticks > 120 && analyzer.changedTicks() == before)
            break;
    }
    EXPECT_LT (ticks, 400) << "the curve never came to rest";

    const int settled = analyzer.changedTicks();
    for (int tick = 0; tick < 100; ++tick)
        analyzer.tick();
    EXPECT_EQ (analyzer.changedTicks(), settled) << "a silent analyzer repainted";
}

// A new frame repaints, a few bands at a time, only the stretch of height the curve and the peak line
// swept, and the picture kept through such repaints is, tick after tick, the one drawn afresh (to the
// quarter unit a skipped tick may leave, see above).
TEST_F (SpectrumAnalyzerFeed, NewFramesRepaintJustWhereTheLinesMoved)
{
    ThemedHost host;
    host.hold (analyzer, { 0, 0, 372, 96 });
    const auto background = host.look.theme().background;
    auto* kept = new KeptPicture (analyzer);
    analyzer.setCachedComponentImage (kept);
    renderComponent (host, background);

    juce::Random random (7);
    float asked = 0.0f;
    for (int tick = 0; tick < 60; ++tick)
    {
        // Two tones that wander and a burst of noise now and then, as music moves an analyzer.
        const double low = 200.0 + 800.0 * random.nextDouble(), high = 3000.0 + 9000.0 * random.nextDouble();
        const float noise = tick % 10 < 3 ? 0.3f : 0.0f;
        publishFrame (processor.publishedSpectrum(), sine (low, 44100.0, 0.5f), [&] (int i) {
            return sine (high, 44100.0, 0.3f) (i) + noise * (2.0f * random.nextFloat() - 1.0f);
        });
        kept->asked.clear();
        analyzer.tick();
        for (const auto& r : kept->asked)
            asked += static_cast<float> (r.getWidth() * r.getHeight());

        const auto shownNow = renderComponent (host, background);
        juce::Image fresh (juce::Image::ARGB, host.getWidth(), host.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (fresh);
            g.fillAll (background);
            analyzer.paintEntireComponent (g, true);
        }
        // A missed stretch leaves a whole old line behind, far more than a quarter unit's edge.
        ASSERT_LE (pixelsFartherThan (shownNow, fresh, 70), 0) << "tick " << tick;
    }
    EXPECT_LT (asked / 60.0f, 0.6f * 372.0f * 96.0f) << "a frame repaints well under the whole analyzer";
    analyzer.setCachedComponentImage (nullptr);
}
