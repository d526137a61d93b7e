#include "editor_test_support.h"
#include "exact_float.h"
#include "level_meter.h"
#include "limit_led.h"
#include "readable_ink.h"
#include "meter_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
float fromDecibels (float dB) { return std::pow (10.0f, dB / 20.0f); }

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Which of two inks a pixel shows, for strokes whose edges are antialiased.
bool closerTo (juce::Colour pixel, juce::Colour ink, juce::Colour other)
{
    return channelDistance (pixel, ink) < channelDistance (pixel, other);
}
} // namespace

TEST (MeterScale, AmplitudeToTrackPosition)
{
    struct Case
    {
        float amplitude, level;
    };
    const Case cases[] {
        { 1.0f, 1.0f },
        { fromDecibels (-30.0f), 0.5f },
        { fromDecibels (-6.0f), 0.9f },
        { fromDecibels (-60.0f), 0.0f },
        { 1.0e-9f, 0.0f },
        { 4.0f, 1.0f },
        { 0.0f, 0.0f },
        { -0.5f, 0.0f },
        { notANumber, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (meter::levelOf (c.amplitude), c.level, 1.0e-5f) << c.amplitude;
}

TEST (MeterScale, PeakTickTurnsAlertAboveMinusHalfDecibel)
{
    struct Case
    {
        float amplitude;
        bool hot;
    };
    for (const auto& c : { Case { fromDecibels (-0.4f), true }, Case { fromDecibels (-0.6f), false },
                           Case { 1.0f, true }, Case { 3.0f, true }, Case { 0.0f, false } })
        EXPECT_EQ (meter::peakIsHot (c.amplitude), c.hot) << c.amplitude;
}

// Per 1/30 s tick the factors are those of 50 ms rising and 300 ms falling.
TEST (MeterScale, RmsRisesInFiftyMillisecondsAndFallsInThreeHundred)
{
    EXPECT_NEAR (-1.0 / (30.0 * std::log (meter::rmsRise)), 0.050, 1.0e-5);
    EXPECT_NEAR (-1.0 / (30.0 * std::log (meter::rmsFall)), 0.300, 1.0e-5);

    meter::Ballistics b;
    b.step (1.0f, 1.0f);
    EXPECT_FLOAT_EQ (b.displayRms, 1.0f - meter::rmsRise);
    b.displayRms = 0.8f;
    b.step (0.2f, 1.0f);
    EXPECT_FLOAT_EQ (b.displayRms, 0.2f + 0.6f * meter::rmsFall);
}

TEST (MeterScale, ReadingsThatAreNotPositiveAndFiniteCountAsSilence)
{
    for (const float bad : { 0.0f, -0.25f, inf, -inf, notANumber })
    {
        meter::Ballistics b { 0.5f, 0.5f, 0.0f };
        b.step (bad, bad);
        EXPECT_FLOAT_EQ (b.displayRms, 0.5f * meter::rmsFall) << bad;
        EXPECT_FLOAT_EQ (b.heldPeak, 0.5f * meter::peakFall) << bad;
    }
}

TEST (MeterScale, SilenceEndsAtExactlyZero)
{
    meter::Ballistics b;
    b.step (1.0f, 1.0f);
    float lastRms = b.displayRms, lastPeak = b.heldPeak;
    int ticks = 0;
    while ((b.displayRms > 0.0f || b.heldPeak > 0.0f) && ticks < 1000)
    {
        lastRms = b.displayRms > 0.0f ? b.displayRms : lastRms;
        lastPeak = b.heldPeak > 0.0f ? b.heldPeak : lastPeak;
        b.step (0.0f, 0.0f);
        ++ticks;
    }
    EXPECT_LT (ticks, 1000);
    EXPECT_EQ (b.displayRms, 0.0f);
    EXPECT_EQ (b.heldPeak, 0.0f);
    // Snapped only once the next step would have gone below the floor, not earlier.
    EXPECT_LT (lastRms * meter::rmsFall, meter::silenceFloor);
    EXPECT_LT (lastPeak * meter::peakFall, meter::silenceFloor);
    EXPECT_GE (lastPeak, meter::silenceFloor);

    // A quiet but steady signal is not snapped.
    meter::Ballistics quiet { 2.0e-6f, 2.0e-6f, 0.0f };
    quiet.step (1.0e-6f, 1.0e-6f);
    EXPECT_GT (quiet.displayRms, 0.0f);
    EXPECT_GT (quiet.heldPeak, 0.0f);
}

TEST (MeterScale, PeakHoldsAboutASecondThenFallsAndANewPeakRestartsTheHold)
{
    meter::Ballistics b;
    b.step (0.0f, 0.5f);
    ASSERT_EQ (b.heldPeak, 0.5f);

    // A whole hold of 1.0 less 0.0333333 per tick still has a sliver left after 30 ticks.
    const auto holdsFor = [&b] (float peak, float below) {
        int held = 0;
        while (exactlySame (b.heldPeak, peak) && held < 100) // a held peak is kept as it came
        {
            b.step (0.0f, below);
            ++held;
        }
        return held - 1;
    };
    EXPECT_EQ (holdsFor (0.5f, 0.1f), 31);
    EXPECT_FLOAT_EQ (b.heldPeak, 0.1f + 0.4f * meter::peakFall);
    const float falling = b.heldPeak;
    b.step (0.0f, 0.1f);
    EXPECT_FLOAT_EQ (b.heldPeak, 0.1f + (falling - 0.1f) * meter::peakFall);

    // Lower than the falling tick: no effect. Higher: jumps at once and holds again.
    b.step (0.0f, 0.3f);
    EXPECT_LT (b.heldPeak, falling);
    EXPECT_GT (b.heldPeak, 0.3f);
    b.step (0.0f, 0.8f);
    EXPECT_EQ (b.heldPeak, 0.8f);
    EXPECT_EQ (holdsFor (0.8f, 0.0f), 31);
}

TEST (LevelMeter, NamesItselfAndPollsItsSource)
{
    float rms = 0.25f, peak = 0.5f;
    LevelMeter meter ("IN", "Input help", [&] (float& r, float& p) { r = rms; p = peak; });
    EXPECT_EQ (meter.getTitle(), "IN level meter");
    EXPECT_EQ (meter.getDescription(), "Input help");
    EXPECT_EQ (meter.getTooltip(), "Input help");

    meter.tick();
    EXPECT_FLOAT_EQ (meter.ballistics().displayRms, 0.25f * (1.0f - meter::rmsRise));
    EXPECT_EQ (meter.ballistics().heldPeak, 0.5f);
}

// The meter in a theme, settled on steady readings; drawn 100 x 24 as in the editor.
class LevelMeterDrawing : public ::testing::Test
{
protected:
    juce::Image settle (float rmsAmplitude, float peakAmplitude)
    {
        rms = rmsAmplitude;
        peak = peakAmplitude;
        for (int i = 0; i < 400; ++i)
            meter.tick();
        return renderComponent (meter, theme().background);
    }

    const vexo_ui::ThemeDescriptor& theme() const { return host.look.theme(); }
    juce::Colour track() const { return theme().background.darker (0.35f); }

    float rms = 0.0f, peak = 0.0f;
    LevelMeter meter { "OUT", "help", [this] (float& r, float& p) { r = rms; p = peak; } };
    ThemedHost host;

    void SetUp() override { host.hold (meter, { 0, 0, 100, 24 }); }
};

TEST_F (LevelMeterDrawing, BarEndsWhereTheLevelIs)
{
    // The track runs from x 23 to 100; the bar from 24 over 75 px times the level.
    struct Case
    {
        float dB;
        int barTo;
    };
    for (const auto& c : { Case { 0.0f, 99 }, Case { -20.0f, 74 }, Case { -45.0f, 42 }, Case { -60.0f, 24 }, Case { -90.0f, 24 } })
    {
        const auto image = settle (fromDecibels (c.dB), 0.0f);
        if (c.barTo > 26)
        {
            EXPECT_GT (channelDistance (image.getPixelAt (c.barTo - 2, 12), track()), 20) << c.dB << " dB";
        }
        if (c.barTo < 96)
        {
            EXPECT_LE (channelDistance (image.getPixelAt (c.barTo + 2, 12), track()), 1) << c.dB << " dB";
        }
    }
}

TEST_F (LevelMeterDrawing, BarColourDependsOnPositionNotLevel)
{
    const auto loud = settle (1.0f, 0.0f);
    const auto softer = settle (fromDecibels (-20.0f), 0.0f);
    for (const int x : { 30, 50, 70 })
        EXPECT_LE (channelDistance (loud.getPixelAt (x, 12), softer.getPixelAt (x, 12)), 1) << x;
    EXPECT_GT (channelDistance (loud.getPixelAt (30, 12), loud.getPixelAt (95, 12)), 10); // a gradient
}

TEST_F (LevelMeterDrawing, PeakTickTurnsAlertAboveMinusHalfDecibel)
{
    // The meter is opaque, filled with the header it sits on.
    const auto header = theme().header;
    const auto text = header.overlaidWith (theme().backgroundText.withAlpha (static_cast<juce::uint8> (0xe6)));
    // Above the track, where the tick stands alone on the header.
    const auto hot = settle (0.0f, fromDecibels (-0.4f)).getPixelAt (99, 6);
    const auto safe = settle (0.0f, fromDecibels (-0.6f)).getPixelAt (99, 6);
    EXPECT_TRUE (closerTo (hot, theme().alert, text));
    EXPECT_TRUE (closerTo (safe, text, theme().alert));

    // -30 dBFS: half way along the track.
    const auto mid = settle (0.0f, fromDecibels (-30.0f));
    EXPECT_GT (channelDistance (mid.getPixelAt (61, 6), header), 40);
    EXPECT_LE (channelDistance (mid.getPixelAt (58, 6), header), 1);
    EXPECT_LE (channelDistance (mid.getPixelAt (64, 6), header), 1);
}

TEST_F (LevelMeterDrawing, NewThemeNeedsOnlyARepaint)
{
    settle (fromDecibels (-90.0f), 0.0f);
    for (const auto& next : vexo_ui::builtInThemes())
    {
        host.look.setTheme (next);
        const auto image = renderComponent (meter, next.background);
        EXPECT_LE (channelDistance (image.getPixelAt (50, 12), next.background.darker (0.35f)), 1) << next.id;
    }
}

// Ticks that do not change what the meter shows repaint nothing: a silent or steady meter draws
// nothing, and a tick that skipped its repaint leaves at most the bar's anti-aliased edge behind.
TEST_F (LevelMeterDrawing, OnlyTicksThatChangeThePictureRepaint)
{
    settle (0.0f, 0.0f);
    EXPECT_EQ (meter.changedTicks(), 0) << "silence from the start";

    // A burst, then its fall to silence: every tick's picture is the last repainted one, or a repaint.
    auto lastShown = renderComponent (meter, theme().background);
    for (int tick = 0; tick < 200; ++tick)
    {
        rms = tick < 20 ? 0.3f : 0.0f;
        peak = tick < 20 ? 0.6f : 0.0f;
        const int before = meter.changedTicks();
        meter.tick();
        const auto now = renderComponent (meter, theme().background);
        if (meter.changedTicks() != before)
            lastShown = now;
        else
            EXPECT_LE (pixelsFartherThan (now, lastShown, 8), 16) << "tick " << tick << " skipped a visible change";
    }
    EXPECT_GT (meter.changedTicks(), 20);
    EXPECT_LT (meter.changedTicks(), 150);

    const int settled = meter.changedTicks();
    for (int tick = 0; tick < 100; ++tick)
        meter.tick();
    EXPECT_EQ (meter.changedTicks(), settled) << "a silent meter repainted";

    settle (fromDecibels (-20.0f), fromDecibels (-6.0f));
    const int steady = meter.changedTicks();
    for (int tick = 0; tick < 100; ++tick)
        meter.tick();
    EXPECT_EQ (meter.changedTicks(), steady) << "a steady meter repainted";
}

TEST (LimitLed, DarkShowsOnlyTheRingLitFillsAmber)
{
    ThemedHost host;
    LimitLed lamp;
    host.hold (lamp, { 0, 0, 56, 24 });
    const auto& theme = host.look.theme();
    const juce::Colour amber (LimitLed::amber);
    EXPECT_TRUE (lamp.getTooltip().startsWith ("Wet safety limiter. Dark = not affecting your sound (normal)."));

    struct Case
    {
        float brightness;
        juce::Colour centre;
        juce::Colour ring;
        int textAlpha;
    };
    const Case cases[] {
        { 0.0f, theme.background, theme.outline, 0x73 },
        { 0.2f, theme.background.overlaidWith (amber.withAlpha (static_cast<juce::uint8> (102))), amber, 0xe6 },
        { 1.0f, amber, amber, 0xe6 },
    };
    for (const auto& c : cases)
    {
        lamp.brightness = c.brightness;
        const auto image = renderComponent (lamp, theme.background);
        EXPECT_LE (channelDistance (image.getPixelAt (4, 11), c.centre), 2) << c.brightness;
        const auto other = c.ring == amber ? theme.outline : amber;
        EXPECT_TRUE (closerTo (image.getPixelAt (1, 11), c.ring, other)) << c.brightness;

        // The strongest glyph pixel of "LIMIT" shows the text at its alpha on the header it sits on,
        // raised as far as it must be to read.
        int strongest = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 14; x < 56; ++x)
                strongest = std::max (strongest, channelDistance (image.getPixelAt (x, y), theme.background));
        const auto full = dimmedInk (theme.backgroundText, static_cast<juce::uint8> (c.textAlpha), theme.header, 8.0);
        // Plain 10-unit glyphs cover at best about 85 % of a pixel, so a strong ink shows a little weaker.
        const int expected = channelDistance (full, theme.background);
        EXPECT_NEAR (strongest, expected, std::max (8, expected / 6)) << c.brightness;
    }
}
