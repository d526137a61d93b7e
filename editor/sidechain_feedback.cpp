/*
 * Paints the sidechain activity strip: a caption, then a labelled meter each for whoop and water,
 * drawn as an outline-coloured track with an accent fill sized by the amount.
 */
#include "sidechain_feedback.h"

#include "vexo_look_and_feel.h"

namespace quelvane
{

void SidechainFeedback::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);

    // Bold, as the other small captions: a plain serif's hairlines at this size read too faint.
    g.setFont (vexo_ui::themeFont (*this, 10.0f, true));
    g.setColour (theme.text);
    g.drawText ("SC PUMP", 0, 0, 100, 28, juce::Justification::centredLeft, true);

    const auto meter = [&] (const char* name, int x, float amount) {
        constexpr float trackW = 144.0f;
        const float barX = static_cast<float> (x + 56);
        g.setColour (theme.text);
        g.drawText (name, x, 0, 52, 28, juce::Justification::centredLeft, true);
        g.setColour (theme.outline);
        g.fillRoundedRectangle (barX, 10.0f, trackW, 8.0f, 2.0f);
        g.setColour (theme.accent);
        // A negative amount draws no fill; at 0.5 the fill is 72 of the track's 144 units.
        g.fillRoundedRectangle (barX, 10.0f, std::max (amount * trackW, 0.0f), 8.0f, 2.0f);
    };
    meter ("WHOOP", 108, whoop);
    meter ("WATER", 328, water);
}

} // namespace quelvane
