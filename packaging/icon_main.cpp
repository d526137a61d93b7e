// Draws the application icon: a plate seen from above, its sand gathered on the nodal lines of one
// mode, with the driver and the two pickups where the plate view puts them. Written as PNG files
// at the sizes given, for the icon theme.
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// Chladni's figure for the (3, 5) mode pair of a square plate: zero on the nodal lines.
double modeShape (double x, double y)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    return std::cos (3 * pi * x) * std::cos (5 * pi * y) - std::cos (5 * pi * x) * std::cos (3 * pi * y);
}

juce::Image drawIcon (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    const auto s = static_cast<float> (size);
    const juce::Rectangle<float> plate (s * 0.08f, s * 0.08f, s * 0.84f, s * 0.84f);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xff15181du));
        g.fillRoundedRectangle (image.getBounds().toFloat(), s * 0.18f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc9ced6u), plate.getX(), plate.getY(),
                                                 juce::Colour (0xff7d8590u), plate.getRight(), plate.getBottom(), false));
        g.fillRoundedRectangle (plate, s * 0.05f);
    }

    // The sand: dark where the mode's value is near zero, measured in pixels of distance.
    const juce::Colour sand (0xff15181du);
    const double lineWidth = std::max (0.7, s / 64.0);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
        {
            const auto x = (px + 0.5 - plate.getX()) / plate.getWidth();
            const auto y = (py + 0.5 - plate.getY()) / plate.getHeight();
            if (x < 0.03 || x > 0.97 || y < 0.03 || y > 0.97)
                continue;
            const double h = 1.0e-4;
            const auto value = modeShape (x, y);
            const auto gradient = std::hypot (modeShape (x + h, y) - value, modeShape (x, y + h) - value) / h;
            const auto distance = std::abs (value) / std::max (gradient, 1.0e-9) * plate.getWidth();
            const auto cover = juce::jlimit (0.0, 1.0, lineWidth - distance + 0.5);
            if (cover > 0.0)
                pixels.setPixelColour (px, py, pixels.getPixelColour (px, py).interpolatedWith (sand, static_cast<float> (cover * 0.85)));
        }

    juce::Graphics g (image);
    auto dot = [&] (juce::Colour colour, float x, float y) {
        const auto r = std::max (1.5f, s * 0.06f);
        const auto centre = plate.getRelativePoint (x, y);
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (r * 2, r * 2).withCentre (centre));
    };
    dot (juce::Colour (0xffd08a4au), 0.32f, 0.62f);
    dot (juce::Colour (0xff5a8dbfu), 0.70f, 0.30f);
    dot (juce::Colour (0xff5a8dbfu), 0.76f, 0.72f);
    return image;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::fputs ("usage: quelvane-icon FOLDER SIZE...\n"
                    "writes FOLDER/SIZExSIZE/apps/quelvane.png for each size\n",
                    stderr);
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    for (int i = 2; i < argc; ++i)
    {
        const int size = std::atoi (argv[i]);
        if (size < 16 || size > 1024)
        {
            std::fprintf (stderr, "quelvane-icon: size %s is not from 16 to 1024\n", argv[i]);
            return 2;
        }
        const auto name = juce::String (size) + "x" + juce::String (size);
        const auto file = folder.getChildFile (name + "/apps/quelvane.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (drawIcon (size), stream))
        {
            std::fprintf (stderr, "quelvane-icon: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
