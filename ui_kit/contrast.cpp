#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace vexo_ui::contrast
{

namespace
{
    double linearChannel (juce::uint8 c) noexcept
    {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    }

    // Alpha is ignored: the ink arrives already composited.
    double relativeLuminance (juce::Colour c) noexcept
    {
        return 0.2126 * linearChannel (c.getRed()) + 0.7152 * linearChannel (c.getGreen())
               + 0.0722 * linearChannel (c.getBlue());
    }
} // namespace

double ratio (juce::Colour ink, juce::Colour background) noexcept
{
    // The framework's own overlay, so a measured ratio matches what the renderer blends.
    const juce::Colour seen = background.overlaidWith (ink);
    const double a = relativeLuminance (seen);
    const double b = relativeLuminance (background);
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}

} // namespace vexo_ui::contrast
