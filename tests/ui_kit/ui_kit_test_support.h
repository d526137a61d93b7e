#pragma once

#include "vexo_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quelvane::testing
{

// A component drawn off screen by the software renderer on an opaque background.
inline juce::Image renderComponent (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

// A rotary slider at a value, drawn by a look whose theme is the given one with the knob style set.
inline juce::Image renderKnob (vexo_ui::ThemeDescriptor theme, int style, double value, int width = 64, int height = 64)
{
    theme.knobStyle = style;
    vexo_ui::VexoLookAndFeel look (theme);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    knob.setValue (value, juce::dontSendNotification);
    knob.setSize (width, height);
    auto image = renderComponent (knob, theme.background);
    knob.setLookAndFeel (nullptr);
    return image;
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

// Pixels of two same-sized images whose channels differ by more than tolerance levels.
inline int pixelsFartherThan (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance ? 1 : 0;
    return n;
}

// The largest channel difference between two same-sized images.
inline int largestChannelDistance (const juce::Image& a, const juce::Image& b)
{
    int most = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            most = std::max (most, channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
    return most;
}

// Compares an image with a stored golden PNG. Antialiasing differs a little between builds, so a
// pixel may be off by a few levels and a very few pixels by more. QUELVANE_UPDATE_GOLDEN=1 writes the
// golden files instead; a mismatch writes the image beside the test's output and says where.
inline ::testing::AssertionResult matchesGolden (const juce::Image& image, const std::string& name)
{
    const juce::File golden = juce::File (QUELVANE_GOLDEN_DIR).getChildFile (name + ".png");
    const auto write = [&image] (const juce::File& file) {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    };
    if (const char* update = std::getenv ("QUELVANE_UPDATE_GOLDEN"); update != nullptr && std::string (update) == "1")
        return write (golden) ? ::testing::AssertionSuccess() << "golden image written"
                              : ::testing::AssertionFailure() << "cannot write " << golden.getFullPathName();

    const auto expected = juce::ImageFileFormat::loadFrom (golden);
    const juce::File actual = juce::File (QUELVANE_TEST_OUTPUT_DIR).getChildFile (name + ".png");
    if (! expected.isValid())
    {
        write (actual);
        return ::testing::AssertionFailure() << "no golden image " << golden.getFullPathName()
                                             << " (QUELVANE_UPDATE_GOLDEN=1 writes it); this run's image is "
                                             << actual.getFullPathName();
    }
    if (expected.getBounds() != image.getBounds())
        return ::testing::AssertionFailure() << name << ": size differs from the golden image";

    const int farOff = pixelsFartherThan (image, expected, 6);
    if (farOff * 200 > image.getWidth() * image.getHeight()) // more than 0.5 %
    {
        write (actual);
        return ::testing::AssertionFailure() << name << ": " << farOff << " pixels differ from "
                                             << golden.getFullPathName() << "; this run's image is "
                                             << actual.getFullPathName();
    }
    return ::testing::AssertionSuccess();
}

} // namespace quelvane::testing
