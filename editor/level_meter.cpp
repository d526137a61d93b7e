/*
 * Draws a labelled horizontal level meter. Each tick pulls RMS and peak from the source, steps the
 * meter state, and repaints only when the appearance worked out for the current track width
 * changes. Paint draws the backdrop, with its label and track, through the backdrop helper, then
 * the RMS bar and the held peak tick over it.
 */
#include "level_meter.h"

#include "vexo_look_and_feel.h"

namespace quelvane
{

LevelMeter::LevelMeter (const juce::String& meterName, const juce::String& helpText, Source levelSource)
    : name (meterName), source (std::move (levelSource))
{
    setTitle (name + " level meter");
    setDescription (helpText);
    setTooltip (helpText);
    // It fills its whole box, so a new level repaints no header behind it.
    setOpaque (true);
}

void LevelMeter::tick()
{
    // With no source the state steps with zeros, as it would for silence.
    float rms = 0.0f, peak = 0.0f;
    if (source)
        source (rms, peak);
    state.step (rms, peak);
    const auto now = meter::appearanceOf (state, meter::trackWidthOf (static_cast<float> (getWidth())));
    // An unchanged appearance skips the repaint; changes counts only the repaints asked for.
    if (now == shown)
        return;
    shown = now;
    ++changes;
    // Only the track moves, and the peak tick's stroke reaches a unit to its left.
    repaint (getLocalBounds().withTrimmedLeft (std::max (labelWidth() - 1, 0)));
}

void LevelMeter::paintBackdrop (juce::Graphics& g) const
{
    const auto& theme = vexo_ui::themeFor (*this);
    const int w = getWidth(), h = getHeight();
    g.fillAll (theme.header); // the bar it sits on

    const int labelW = labelWidth();
    g.setColour (theme.backgroundText.withAlpha (static_cast<juce::uint8> (0xcc)));
    g.setFont (vexo_ui::themeFont (*this, 9.5f, true));
    g.drawText (name, 0, 0, labelW, h, juce::Justification::centredLeft, false);

    const float left = static_cast<float> (labelW);
    // The track starts where the label ends and is inset seven units at top and bottom; the max
    // calls keep sizes at or above zero when the box is smaller than that.
    const float trackW = static_cast<float> (std::max (w - labelW, 0));
    const float trackH = static_cast<float> (std::max (h - 14, 0));
    g.setColour (theme.background.darker (0.35f));
    g.fillRoundedRectangle (left, 7.0f, trackW, trackH, 2.0f);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (left + 0.5f, 7.5f, std::max (trackW - 1.0f, 0.0f), std::max (trackH - 1.0f, 0.0f), 2.0f, 1.0f);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    backdrop.paint (g, getLocalBounds(), theme, [this] (juce::Graphics& b) { paintBackdrop (b); });

    const int w = getWidth(), h = getHeight();
    const int labelW = labelWidth();
    const float left = static_cast<float> (labelW);
    const float trackW = static_cast<float> (std::max (w - labelW, 0));
    const float trackH = static_cast<float> (std::max (h - 14, 0));
    const float innerW = std::max (trackW - 2.0f, 0.0f);
    const float innerH = std::max (trackH - 2.0f, 0.0f);
    // Both tests must pass: a zero RMS draws no bar, and neither does a level that maps to zero.
    if (const float level = meter::levelOf (state.displayRms); state.displayRms > 0.0f && level > 0.0f)
    {
        // Spanning the whole track, the gradient gives each point of the bar one colour at any level.
        const float cy = 8.0f + innerH / 2.0f;
        g.setGradientFill (juce::ColourGradient (theme.accentAlt.darker (0.12f), left + 1.0f, cy,
                                                 theme.accentAlt.brighter (0.24f), left + trackW, cy, false));
        // The bar's width is the level times the inner width: a level of 0.5 on a 100-unit inner
        // track fills 50 units.
        g.fillRoundedRectangle (left + 1.0f, 8.0f, innerW * level, innerH, 1.5f);
    }

    if (const float level = meter::levelOf (state.heldPeak); state.heldPeak > 0.0f && level > 0.0f)
    {
        // The tick sits at the level's share of the full track width, measured from the label's
        // end.
        const float x = left + level * trackW;
        g.setColour (meter::peakIsHot (state.heldPeak) ? theme.alert
                                                       : theme.backgroundText.withAlpha (static_cast<juce::uint8> (0xe6)));
        g.drawLine (x, 5.0f, x, trackH + 9.0f, 1.4f);
    }
}

} // namespace quelvane
