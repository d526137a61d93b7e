/*
 * Renders a component off screen into a software image at a zoom and saves any image as PNG. The
 * two functions do not depend on each other, so a caller snapshots first and then passes the
 * returned image to writePng.
 */
#include "component_snapshot.h"

namespace quelvane::tools
{

juce::Image snapshotOf (juce::Component& component, float zoom)
{
    const auto bounds = component.getLocalBounds();
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (bounds.getWidth()) * zoom),
                       juce::roundToInt (static_cast<float> (bounds.getHeight()) * zoom), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (zoom));
    component.paintEntireComponent (g, true);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    // The stream opens at the end of an existing file, so rewinding and truncating make a shorter
    // PNG replace the old file whole.
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

} // namespace quelvane::tools
