/*
 * Checks two pieces of the bank's output stage. BankOutputGain must keep its base gain until the
 * measured energy passes the reference by more than 6 dB, then pull back to exactly +6 dB.
 * BankCrossfade must keep the squared gains summing to one while the new gain rises on every tick.
 */
#include "bank_output.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quelvane;

TEST (BankOutputGain, SixDecibelsOfHeadroomAboveTheReference)
{
    // The amplitude ratio of +6 dB, about 1.995; its square is the energy ratio allowed above the
    // reference.
    const double headroom = std::pow (10.0, 6.0 / 20.0);
    struct Case
    {
        float norm;
        double energyOverNormSquared;
        double metal;
        double gain;
    };
    // With norm 4 the base gain is 1/4; an energy 16 times the reference (4× amplitude, +12 dB)
    // scales it by headroom / 4, leaving +6 dB, and metal multiplies the reference, so 16 × 1.8 at
    // metal 1.8 gives the same gain.
    const Case cases[] = {
        { 4.0f, 0.0, 1.0, 0.25 }, // nothing known yet: base gain
        { 4.0f, 1.0, 1.0, 0.25 }, // at the reference
        { 4.0f, headroom * headroom * 0.999, 1.0, 0.25 }, // just inside the headroom
        { 4.0f, 16.0, 1.0, 0.25 * headroom / 4.0 }, // 12 dB above: pulled back to +6 dB
        { 4.0f, 16.0 * 1.8, 1.8, 0.25 * headroom / 4.0 }, // a longer-ringing metal raises the reference
        { 0.0f, 1.0, 1.0, 0.0 }, // no reference level: no output
    };
    for (const auto& c : cases)
    {
        BankOutputGain g;
        g.setTable (c.norm);
        // setTarget takes absolute energy, so the ratio is multiplied back by norm squared.
        g.setTarget (c.energyOverNormSquared * c.norm * c.norm, c.metal);
        EXPECT_NEAR (g.target, c.gain, 1e-6) << c.energyOverNormSquared;
        // The limiter only lowers the gain, never lifts it above the base.
        EXPECT_LE (g.target, g.baseGain);
    }
}

TEST (BankCrossfade, ConstantPowerOverAQuarterOfASecondsWorthOfTicks)
{
    // The length is rounded per rate, so 96 kHz gives 225 ticks rather than twice the 112 at 48
    // kHz.
    EXPECT_EQ (BankCrossfade::lengthFor (48000.0), 112);
    EXPECT_EQ (BankCrossfade::lengthFor (44100.0), 103);
    EXPECT_EQ (BankCrossfade::lengthFor (96000.0), 225);

    BankCrossfade fade;
    fade.length = BankCrossfade::lengthFor (48000.0);
    fade.start();
    EXPECT_EQ (fade.newGain, 0.0f);
    EXPECT_EQ (fade.oldGain, 1.0f);
    float previous = 0.0f;
    int ticks = 0;
    while (fade.running())
    {
        fade.advance();
        ++ticks;
        // Constant power: newGain² + oldGain² stays 1 at every step, so two uncorrelated signals
        // keep their summed loudness through the fade.
        EXPECT_NEAR (fade.newGain * fade.newGain + fade.oldGain * fade.oldGain, 1.0f, 1e-6f);
        EXPECT_GT (fade.newGain, previous);
        previous = fade.newGain;
    }
    // running() turns false after exactly length advances.
    EXPECT_EQ (ticks, 112);
    EXPECT_FLOAT_EQ (fade.newGain, 1.0f);
    EXPECT_NEAR (fade.oldGain, 0.0f, 1e-6f);
}
