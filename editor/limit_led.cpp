#include "limit_led.h"

#include "readable_ink.h"
#include "vexo_look_and_feel.h"

namespace quelvane
{

LimitLed::LimitLed()
{
    setTooltip ("Wet safety limiter. Dark = not affecting your sound (normal). Amber = clamping a runaway "
                "resonant build-up on the reverb bus.");
}

void LimitLed::follow (float limiterGain)
{
    const float target = limiterGain < 0.999f ? 1.0f : 0.72f * brightness;
    if (std::abs (target - brightness) > 0.005f)
    {
        brightness = target < 0.02f ? 0.0f : target;
        repaint();
    }
}

void LimitLed::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    const float c = brightness;
    const bool lit = c > 0.0f;
    const float middle = static_cast<float> (getHeight()) / 2.0f;
    const juce::Colour lamp (amber);

    if (lit)
    {
        // Never fully transparent once lit, so the faintest glow still reads as on.
        const int alpha = juce::jlimit (0, 255, juce::roundToInt (255.0f * (0.75f * c + 0.25f)));
        g.setColour (lamp.withAlpha (static_cast<juce::uint8> (alpha)));
        g.fillEllipse (1.0f, middle - 4.0f, 8.0f, 8.0f);
    }

    g.setColour (lit ? lamp : theme.outline);
    g.drawEllipse (1.5f, middle - 3.5f, 7.0f, 7.0f, 1.0f);

    // The lamp sits on the header bar; unlit, its word stays dim but readable.
    g.setColour (dimmedInk (theme.backgroundText, lit ? 0xe6 : 0x73, theme.header, 8.0));
    g.setFont (vexo_ui::themeFont (*this, 10.0f));
    g.drawText ("LIMIT", 14, 0, std::max (getWidth() - 14, 0), getHeight(), juce::Justification::centredLeft, true);
}

} // namespace quelvane
