/*
 * Applies a ThemeDescriptor to the framework's widgets. It pushes the theme's colours into the
 * framework's colour ids, draws rotary knobs in one of four styles chosen by knobStyle, and serves
 * typefaces loaded from embedded font resources keyed by the theme's font family. setTheme
 * replaces the stored descriptor and reapplies the colour ids, while every draw method reads the
 * stored descriptor at paint time. Free helpers let a component find the theme and font of
 * whatever look-and-feel it uses, falling back to the default theme, and choose ink colours by
 * contrast ratio so text stays readable on any theme's fills.
 */
#include "vexo_look_and_feel.h"

#include "VexoUiData.h"
#include "contrast.h"
#include "font_options.h"
#include "knob_geometry.h"

namespace vexo_ui
{

namespace
{
    // Maps a theme's fontFamily key to the names of its regular and bold font resources in
    // VexoUiData.
    struct EmbeddedFamily
    {
        const char* key;
        const char* regular;
        const char* bold;
    };

    // Index 0 serves any key not listed.
    constexpr EmbeddedFamily families[] {
        { "HankenGrotesk", "HankenGroteskVF_ttf", "HankenGroteskBold_ttf" },
        { "JosefinSans", "JosefinSansVF_ttf", "JosefinSansBold_ttf" },
        { "Orbitron", "OrbitronVF_ttf", "OrbitronBold_ttf" },
        { "Bitter", "BitterVF_ttf", "BitterBold_ttf" },
        { "ChakraPetch", "ChakraPetchRegular_ttf", "ChakraPetchBold_ttf" },
        { "EBGaramond", "EBGaramondVF_ttf", "EBGaramondBold_ttf" },
    };

    // Returns a null Ptr when the resource is absent or has zero size; callers treat null as the
    // signal to fall back.
    juce::Typeface::Ptr typefaceFromResource (const char* name)
    {
        int size = 0;
        if (const char* data = VexoUiData::getNamedResource (name, size); data != nullptr && size > 0)
            return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
        return {};
    }

    // Angle 0 points straight up and angles grow clockwise, so x uses sin and y subtracts cos
    // because screen y grows downward. For example, angle π/2 with radius r gives (cx + r, cy).
    juce::Point<float> onCircle (float cx, float cy, float radius, float angle) noexcept
    {
        return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
    }

    // Gives the square bounding box of the circle, which is what fillEllipse and drawEllipse
    // expect.
    juce::Rectangle<float> circleBox (float cx, float cy, float radius) noexcept
    {
        return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
    }

    // Caps the inset at half the smaller side so reduced never produces a negative size. For
    // example, a 10×20 box with inset 8 is reduced by only 5, leaving a zero-width box.
    juce::Rectangle<float> shrunk (juce::Rectangle<float> box, float inset) noexcept
    {
        return box.reduced (std::min (inset, std::min (box.getWidth(), box.getHeight()) * 0.5f));
    }

    // addCentredArc uses the same convention as onCircle (0 at twelve o'clock, clockwise), so arc
    // ends and pointers line up.
    void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                    const juce::PathStrokeType& stroke)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.strokePath (arc, stroke);
    }

    // Draws a radial line along angle, from radius from out to radius to.
    void pointer (juce::Graphics& g, float cx, float cy, float from, float to, float angle, float thickness)
    {
        g.drawLine ({ onCircle (cx, cy, from, angle), onCircle (cx, cy, to, angle) }, thickness);
    }

    // Rounded caps and joins give the arc ends soft tips.
    const juce::PathStrokeType roundedStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // Strokes the full track from start to end first, then the accent from origin to the current
    // angle over it, so the value arc always sits on top. The stroke is 14% of the radius but at
    // least 2 px; for example, R = 20 gives 2.8 px.
    void drawArcStyle (juce::Graphics& g, const ThemeDescriptor& t, const KnobGeometry& k, float start, float end)
    {
        const float R = k.radius;
        const auto stroke = roundedStroke (std::max (0.14f * R, 2.0f));
        g.setColour (t.knobTrack);
        strokeArc (g, k.cx, k.cy, 0.95f * R, start, end, stroke);
        g.setColour (t.accent);
        strokeArc (g, k.cx, k.cy, 0.95f * R, k.origin, k.angle, stroke);

        // The disc radius is 0.68R; the track's inner edge is at 0.95R minus half of 0.14R, about
        // 0.88R, so a gap stays between disc and arc.
        const float body = 0.68f * R;
        const auto box = circleBox (k.cx, k.cy, body);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        // Drawing a translucent black copy 1.2 px lower before the face leaves a drop shadow along
        // the bottom edge.
        g.fillEllipse (box.translated (0.0f, 1.2f));
        // The vertical gradient runs from a lighter surface at the top to a darker one at the
        // bottom.
        g.setGradientFill (juce::ColourGradient (t.surface.brighter (0.14f), k.cx, k.cy - body,
                                                 t.surface.darker (0.18f), k.cx, k.cy + body, false));
        g.fillEllipse (box);
        g.setColour (t.outline);
        g.drawEllipse (box, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        // The inner highlight ring is inset slightly; std::max keeps its size at zero or more on
        // very small knobs.
        g.drawEllipse (box.getX() + 0.6f, box.getY(), std::max (0.0f, box.getWidth() - 1.2f),
                       std::max (0.0f, box.getHeight() - 1.2f), 1.0f);

        g.setColour (t.knobPointer);
        // The pointer runs from 34% to 98% of the disc radius; its thickness is 10% of R but at
        // least 2 px.
        pointer (g, k.cx, k.cy, 0.34f * body, 0.98f * body, k.angle, std::max (0.1f * R, 2.0f));
    }

    // Cream style draws no full-range track: only the value arc, at R + 3 outside the face, shows
    // the position, and the face gradient uses fixed colours.
    void drawCreamStyle (juce::Graphics& g, const ThemeDescriptor& t, const KnobGeometry& k)
    {
        const float R = k.radius;
        const auto box = circleBox (k.cx, k.cy, R);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillEllipse (box.translated (0.0f, 1.6f));

        juce::ColourGradient face (juce::Colour (0xfff2ecd8u), k.cx - 0.4f * R, k.cy - 0.5f * R,
                                   juce::Colour (0xffb8a985u), k.cx + 0.5f * R, k.cy + 0.7f * R, true);
        face.addColour (0.55, juce::Colour (0xffd9cba7u));
        g.setGradientFill (face);
        g.fillEllipse (box);

        g.setColour (juce::Colours::black.withAlpha (0.06f));
        // Four faint concentric rings at 18% to 70% of R are inset from the rim; shrunk keeps the
        // inner ones valid on tiny knobs.
        for (const float inset : { 0.18f, 0.36f, 0.54f, 0.7f })
            g.drawEllipse (shrunk (box, inset * R), 0.6f);

        g.setColour (t.knobTrack.withAlpha (0.9f));
        g.drawEllipse (box, 1.0f);
        g.setColour (t.accent);
        strokeArc (g, k.cx, k.cy, R + 3.0f, k.origin, k.angle, roundedStroke (2.2f));
        g.setColour (t.knobPointer);
        pointer (g, k.cx, k.cy, 0.3f * R, 0.86f * R, k.angle, 2.6f);
    }

    // Splits the range into knobSegments equal arcs and trims 7% off each end of each arc to leave
    // gaps. For example, if each segment spans 0.2 rad, 0.172 rad is stroked and 0.028 rad is left
    // between neighbours. The index i is one-based when passed to segmentLit.
    void drawSegmentedStyle (juce::Graphics& g, const ThemeDescriptor& t, const KnobGeometry& k, float start,
                             float end)
    {
        const float R = k.radius;
        const float s = (end - start) / static_cast<float> (knobSegments);
        const juce::PathStrokeType glow (5.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
        const juce::PathStrokeType line (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
        for (int i = 1; i <= knobSegments; ++i)
        {
            const float from = start + static_cast<float> (i - 1) * s + 0.07f * s;
            const float to = start + static_cast<float> (i) * s - 0.07f * s;
            if (segmentLit (i, k.angle, start, end, k.origin))
            {
                // A lit segment gets a wide translucent stroke under the thin one, which reads as
                // a glow.
                g.setColour (t.accent.withAlpha (0.28f));
                strokeArc (g, k.cx, k.cy, R + 2.0f, from, to, glow);
                g.setColour (t.accent);
                strokeArc (g, k.cx, k.cy, R + 2.0f, from, to, line);
            }
            else
            {
                g.setColour (t.knobTrack.withAlpha (0.7f));
                strokeArc (g, k.cx, k.cy, R + 2.0f, from, to, line);
            }
        }

        // The inner disc uses a darkened surface and carries an accent pointer rather than
        // knobPointer.
        const auto disc = circleBox (k.cx, k.cy, 0.65f * R);
        g.setColour (t.surface.darker (0.4f));
        g.fillEllipse (disc);
        g.setColour (t.accent.withAlpha (0.5f));
        g.drawEllipse (disc, 1.0f);
        g.setColour (t.accent);
        pointer (g, k.cx, k.cy, 0.18f * R, 0.62f * R, k.angle, 2.0f);
    }

    // Places brassTicks marks at brassTickAngle outside the face, starting at 1.11R. Ticks 0, 4, 8
    // and so on are 5 px long, the rest 3 px, and lit ticks are drawn gold and thicker.
    void drawBrassStyle (juce::Graphics& g, const ThemeDescriptor& t, const KnobGeometry& k, float start, float end)
    {
        const float R = k.radius;
        for (int tick = 0; tick < brassTicks; ++tick)
        {
            const float angle = brassTickAngle (tick, start, end);
            const float length = tick % 4 == 0 ? 5.0f : 3.0f;
            const bool lit = brassTickLit (tick, k.angle, start, end, k.origin);
            g.setColour (lit ? juce::Colour (0xffd7b963u).withAlpha (0.75f) : juce::Colours::black.withAlpha (0.5f));
            pointer (g, k.cx, k.cy, 1.11f * R, 1.11f * R + length, angle, lit ? 1.4f : 1.0f);
        }
        g.setColour (t.accent.brighter (0.4f).withAlpha (0.8f));
        // The value arc at 1.09R sits just inside the ticks and outside the face's rim.
        strokeArc (g, k.cx, k.cy, 1.09f * R, k.origin, k.angle, roundedStroke (1.6f));

        g.setColour (juce::Colours::black.withAlpha (0.4f));
        // A soft shadow and then a dark rim, each slightly wider than the face and shifted 1.6 px
        // down, give the face a raised edge.
        g.fillEllipse (k.cx - R - 0.05f * R + 1.2f, k.cy - R - 0.05f * R + 1.6f, 2.1f * R, 2.1f * R);
        g.setColour (juce::Colour (0xff17100au));
        g.fillEllipse (k.cx - R - 0.045f * R, k.cy - R - 0.045f * R + 1.6f, 2.09f * R, 2.09f * R);

        const auto face = circleBox (k.cx, k.cy, R);
        juce::ColourGradient fill (juce::Colour (0xfff2dc9bu), k.cx - 0.45f * R, k.cy - 0.5f * R,
                                   juce::Colour (0xff6e4e1eu), k.cx + 0.85f * R, k.cy + R, true);
        fill.addColour (0.28, juce::Colour (0xffe6c878u));
        fill.addColour (0.62, juce::Colour (0xffc9a24bu));
        g.setGradientFill (fill);
        g.fillEllipse (face);

        // Each pair is an inset in multiples of R and the alpha of the groove ring drawn there.
        const std::pair<float, float> grooves[] { { 0.64f, 0.08f }, { 0.49f, 0.05f }, { 0.38f, 0.09f }, { 0.22f, 0.06f } };
        for (const auto& [inset, alpha] : grooves)
        {
            g.setColour (juce::Colours::black.withAlpha (alpha));
            g.drawEllipse (shrunk (face, inset * R), 0.5f);
        }
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawEllipse (face, 1.1f);

        g.setColour (juce::Colours::white.withAlpha (0.24f));
        // This highlight arc spans fixed angles on the left of the face, so it stays put as the
        // value changes.
        strokeArc (g, k.cx, k.cy, std::max (0.0f, R - 0.8f), -2.6f, -0.6f, juce::PathStrokeType (0.9f));

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // The pointer is drawn three times: a wide translucent shadow, the dark body, then a thin
        // light line offset 0.6 px up and left.
        pointer (g, k.cx, k.cy, 0.42f * R, 0.88f * R, k.angle, 5.0f);
        g.setColour (juce::Colour (0xff241508u));
        pointer (g, k.cx, k.cy, 0.42f * R, 0.88f * R, k.angle, 2.4f);
        g.setColour (juce::Colour (0xfff2dc9bu).withAlpha (0.55f));
        pointer (g, k.cx - 0.6f, k.cy - 0.6f, 0.42f * R, 0.88f * R, k.angle, 0.6f);
    }
} // namespace

// Applying colours in the constructor means components see themed colour ids before any setTheme
// call.
VexoLookAndFeel::VexoLookAndFeel (ThemeDescriptor theme) : current (std::move (theme))
{
    applyColours();
}

// The typeface caches are indexed by family, not by theme, so they stay valid across theme changes
// and are not cleared here.
void VexoLookAndFeel::setTheme (ThemeDescriptor newTheme)
{
    current = std::move (newTheme);
    applyColours();
}

// Writes the theme into the framework's colour ids, which widgets read through findColour when
// they paint.
void VexoLookAndFeel::applyColours()
{
    const auto& t = current;
    // A default juce::Colour is fully transparent, so the slider text box gets neither a
    // background nor an outline.
    const juce::Colour none;
    setColour (juce::Slider::rotarySliderFillColourId, t.accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, t.knobTrack);
    setColour (juce::Slider::thumbColourId, t.knobPointer);
    setColour (juce::Slider::textBoxTextColourId, t.text);
    setColour (juce::Slider::textBoxBackgroundColourId, none);
    setColour (juce::Slider::textBoxOutlineColourId, none);
    setColour (juce::Slider::textBoxHighlightColourId, t.accent);
    setColour (juce::Label::textColourId, t.text);
    setColour (juce::ComboBox::backgroundColourId, t.surface);
    setColour (juce::ComboBox::textColourId, t.text);
    setColour (juce::ComboBox::outlineColourId, t.outline);
    setColour (juce::ComboBox::arrowColourId, comboArrowColour (t));
    setColour (juce::PopupMenu::backgroundColourId, t.surface);
    setColour (juce::PopupMenu::textColourId, t.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.accent);
    // inkOnFill picks the first of white, textStrong and background that reads on the accent
    // highlight.
    setColour (juce::PopupMenu::highlightedTextColourId, inkOnFill (t.accent, t));
    // Section headers ("Zoom", "Factory") would keep the framework's near-white on a light surface.
    setColour (juce::PopupMenu::headerTextColourId, t.textStrong);
    setColour (juce::TooltipWindow::backgroundColourId, t.surface);
    setColour (juce::TooltipWindow::textColourId, t.textStrong);
    setColour (juce::TooltipWindow::outlineColourId, t.outline);
}

// getTypefaceForFont ignores the requested family and uses the current theme's, so only height and
// boldness matter here. When no typeface is found, the plain framework font is returned.
juce::Font VexoLookAndFeel::themeFont (float height, bool bold)
{
    const juce::Font wanted (height, bold ? juce::Font::bold : juce::Font::plain);
    if (auto typeface = getTypefaceForFont (wanted))
        return makeFont (typeface, height);
    return wanted;
}

// knobGeometry supplies the centre, radius, current angle and an origin where the value arc
// begins.
void VexoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    KnobGeometry k = knobGeometry (x, y, width, height, sliderPos, startAngle, endAngle);
    // For a bipolar range the value arc starts at zero. For example, with a range of −12 to 12 and
    // no skew, zero sits at proportion 0.5, so the origin falls midway between startAngle and
    // endAngle.
    if (isBipolar (slider.getMinimum(), slider.getMaximum()))
        k.origin = startAngle + static_cast<float> (slider.valueToProportionOfLength (0.0)) * (endAngle - startAngle);
    switch (current.knobStyle)
    {
        case ThemeDescriptor::arc:
            drawArcStyle (g, current, k, startAngle, endAngle);
            break;
        case ThemeDescriptor::cream:
            drawCreamStyle (g, current, k);
            break;
        case ThemeDescriptor::segmented:
            drawSegmentedStyle (g, current, k, startAngle, endAngle);
            break;
        case ThemeDescriptor::brass:
            drawBrassStyle (g, current, k, startAngle, endAngle);
            break;
        // A knobStyle outside the four enum values draws nothing, as the header states.
        default:
            break;
    }
}

void VexoLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto& t = current;
    const bool on = button.getToggleState();
    const auto bounds = button.getLocalBounds().toFloat();
    // The half-pixel inset puts the 1 px outline on pixel centres so it stays crisp; std::max
    // stops the size going negative on a tiny button.
    const juce::Rectangle<float> area (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                       std::max (0.0f, bounds.getWidth() - 1.0f),
                                       std::max (0.0f, bounds.getHeight() - 1.0f));

    // When on, the accent is darkened until white reaches a 5:1 contrast against it; pressing
    // darkens and hovering brightens whichever fill applies.
    auto body = on ? toggleOnFill (t.accent) : t.surface;
    if (down)
        body = body.darker (0.12f);
    else if (highlighted)
        body = body.brighter (0.08f);
    g.setColour (body);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (on ? t.accent.brighter (0.2f) : t.outline);
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    // A 9 px check box sits 6 px from the left edge, centred vertically.
    const juce::Rectangle<float> box (6.0f, area.getCentreY() - 4.5f, 9.0f, 9.0f);
    g.setColour (on ? t.accent.brighter (0.62f) : t.surface);
    g.fillRoundedRectangle (box, 1.5f);
    g.setColour (on ? juce::Colours::white.withAlpha (0.92f) : t.outline);
    g.drawRoundedRectangle (box, 1.5f, 1.0f);
    if (on)
    {
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        // The filled dot is the check mark inside the box when on.
        g.fillRoundedRectangle (8.5f, box.getY() + 2.5f, 4.0f, 4.0f, 0.8f);
    }

    g.setColour (on ? juce::Colours::white : t.text);
    g.setFont (themeFont (9.5f, true));
    // Trimming 23 px on the left clears the box (6 + 9 px plus a gap); the text is centred and
    // fitted to a single line.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().withTrimmedLeft (23).withTrimmedRight (5),
                      juce::Justification::centred, 1);
}

// Chooses the family from the current theme and keeps separate regular and bold caches per family.
// A null slot is looked up again on the next call.
juce::Typeface::Ptr VexoLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // fontFamilyIndex returns 0 for an unknown family, so the index is always inside families.
    const auto index = static_cast<size_t> (fontFamilyIndex (current.fontFamily));
    // Bold text is real bold where the family has it; the regular file is what every theme needs.
    auto& cache = font.isBold() ? boldTypefaces : typefaces;
    if (cache[index] == nullptr)
        cache[index] = typefaceFromResource (font.isBold() ? families[index].bold : families[index].regular);
    // When a family has no bold resource, the regular typeface is used, and the framework's
    // typeface only after that.
    if (cache[index] == nullptr && font.isBold())
    {
        if (typefaces[index] == nullptr)
            typefaces[index] = typefaceFromResource (families[index].regular);
        return typefaces[index] != nullptr ? typefaces[index] : LookAndFeel_V4::getTypefaceForFont (font);
    }
    return cache[index] != nullptr ? cache[index] : LookAndFeel_V4::getTypefaceForFont (font);
}

// Trimming first means " ? " also counts as a lone glyph. For example, a 20 px button gets 14 px
// bold, while a 30 px button is capped at 16 px.
juce::Font VexoLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // A lone glyph on a small button ("?", "M", "1") at the framework's 0.6 of the height is so thin
    // that none of its pixels reach the ink colour; bold and a little larger, it reads at every zoom.
    if (button.getButtonText().trim().length() == 1)
        return makeFont (std::min (16.0f, 0.7f * static_cast<float> (buttonHeight)), juce::Font::bold);
    return LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
}

// Each slider can set its own "valueTextHeight" property; when it is absent the height is 15. A
// minimum horizontal scale of 1 stops long values being squashed.
juce::Label* VexoLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    const auto height = slider.getProperties().getWithDefault ("valueTextHeight", 15.0);
    label->setFont (themeFont (static_cast<float> (static_cast<double> (height))));
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

// The image argument is unused; the bubble is filled and outlined from the current theme only.
void VexoLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& bubble, juce::Image&)
{
    // A card of the window's own, not the framework's translucent grey: what sits inside reads on
    // the surface, as everywhere else.
    g.setColour (current.surface);
    g.fillPath (bubble);
    g.setColour (current.outline);
    g.strokePath (bubble, juce::PathStrokeType (1.0f));
}

// A target flagged "vexoUiDesktopMenu" gets nullptr, so its menu opens as its own desktop window.
// Otherwise the order is the explicit parent from options, then the target's top-level component,
// then nullptr.
juce::Component* VexoLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
    {
        if (static_cast<bool> (target->getProperties().getWithDefault ("vexoUiDesktopMenu", false)))
            return nullptr;
    }
    if (auto* parent = options.getParentComponent())
        return parent;
    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();
    return nullptr;
}

// Fills and outlines the box from the alert's own colour ids, then draws a themed icon and the
// message text.
void VexoLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                    juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    constexpr float cornerSize = 5.0f;
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);

    // The framework reserves 80 pixels left of the text for an icon; the icon sits in them, whole
    // (its own hangs over the corner and is cut by the box's edge).
    const auto type = alert.getAlertType();
    int iconSpace = 0;
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const bool warning = type == juce::MessageBoxIconType::WarningIcon;
        // The icon box sits at (20, 24) with a side of 44, inside the 80 px the text is moved
        // right by.
        const juce::Rectangle<float> box (20.0f, 24.0f, 44.0f, 44.0f);
        const auto fill = warning ? current.alert : current.accent;
        juce::Path icon;
        if (warning)
            icon.addTriangle (box.getCentreX(), box.getY(), box.getRight(), box.getBottom(), box.getX(), box.getBottom());
        else
            icon.addEllipse (box);
        g.setColour (fill);
        g.fillPath (warning ? icon.createPathWithRoundedCorners (4.0f) : icon);
        // Takes whichever of white and the theme background contrasts more with the fill; on a
        // tie, white wins.
        const auto white = contrast::ratio (juce::Colours::white, fill);
        const auto dark = contrast::ratio (current.background, fill);
        g.setColour (white >= dark ? juce::Colours::white : current.background);
        g.setFont (themeFont (26.0f, true));
        // InfoIcon shows "i", WarningIcon shows "!" with the text area moved down 10 px so it sits
        // in the wider lower part of the triangle, and any other icon type shows "?".
        g.drawText (type == juce::MessageBoxIconType::InfoIcon ? "i" : warning ? "!"
                                                                               : "?",
                    box.withTrimmedTop (warning ? 10.0f : 0.0f), juce::Justification::centred, false);
        iconSpace = 80;
    }

    // The text starts after the icon space, 30 px from the top, and its height leaves room for the
    // buttons plus 20 px.
    textLayout.draw (g, juce::Rectangle<float> (bounds.getX() + static_cast<float> (iconSpace), 30.0f, bounds.getWidth(),
                                                bounds.getHeight() - static_cast<float> (getAlertWindowButtonHeight()) - 20.0f));
}

// Alert fonts use the theme family at 18 px bold for the title, 16 px for the message and 14 px
// for everything else.
juce::Font VexoLookAndFeel::getAlertWindowTitleFont()
{
    return themeFont (18.0f, true);
}

juce::Font VexoLookAndFeel::getAlertWindowMessageFont()
{
    return themeFont (16.0f);
}

juce::Font VexoLookAndFeel::getAlertWindowFont()
{
    return themeFont (14.0f);
}

// Any other look-and-feel, including the framework's own, yields the default theme instead of
// failing.
const ThemeDescriptor& themeFor (const juce::Component& component)
{
    if (auto* vexo = dynamic_cast<VexoLookAndFeel*> (&component.getLookAndFeel()))
        return vexo->theme();
    return defaultTheme();
}

// Without a VexoLookAndFeel the font comes from makeFont at the same height and weight, not from
// an embedded family.
juce::Font themeFont (const juce::Component& component, float height, bool bold)
{
    if (auto* vexo = dynamic_cast<VexoLookAndFeel*> (&component.getLookAndFeel()))
        return vexo->themeFont (height, bold);
    return makeFont (height, bold ? juce::Font::bold : juce::Font::plain);
}

// The outline is inset half a pixel, so a 1 px line stays inside the filled area and on pixel
// centres.
void drawCard (juce::Graphics& g, const ThemeDescriptor& theme, juce::Rectangle<int> area, float cornerSize)
{
    const auto r = area.toFloat();
    g.setColour (theme.surface);
    g.fillRoundedRectangle (r, cornerSize);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                            std::max (r.getHeight() - 1.0f, 0.0f), cornerSize, 1.0f);
}

// The search starts at 1 because index 0 is the fallback; a key equal to families[0] therefore
// still returns 0, just without a match.
int fontFamilyIndex (const juce::String& fontFamily) noexcept
{
    for (int i = 1; i < static_cast<int> (std::size (families)); ++i)
        if (fontFamily == families[i].key)
            return i;
    return 0;
}

// Darkens by 0.08 per step until white reaches 5:1 against the fill, for at most 24 steps. An
// accent that already passes comes back unchanged, and one that still fails after 24 steps is
// returned as it is.
juce::Colour toggleOnFill (juce::Colour accent) noexcept
{
    auto fill = accent;
    for (int step = 0; step < 24 && contrast::ratio (juce::Colours::white, fill) < 5.0; ++step)
        fill = fill.darker (0.08f);
    return fill;
}

// Uses the accent for the arrow only if it reaches 3:1 against the surface; otherwise it uses the
// surface's text colour.
juce::Colour comboArrowColour (const ThemeDescriptor& theme) noexcept
{
    return contrast::ratio (theme.accent, theme.surface) >= 3.0 ? theme.accent : theme.text;
}

// Returns the first ink, in list order, that reaches 4.5:1. If none does, it returns the one with
// the highest ratio, where the strict > keeps the earlier ink on a tie. An empty list yields a
// transparent default Colour.
juce::Colour firstReadable (std::initializer_list<juce::Colour> inks, juce::Colour background) noexcept
{
    juce::Colour best;
    double bestRatio = 0.0;
    for (const auto ink : inks)
    {
        const double r = contrast::ratio (ink, background);
        if (r >= 4.5)
            return ink;
        if (r > bestRatio)
        {
            best = ink;
            bestRatio = r;
        }
    }
    return best;
}

// The order gives white priority, then the theme's strongest text, then its background, for text
// drawn on a fill such as a highlighted menu item.
juce::Colour inkOnFill (juce::Colour fill, const ThemeDescriptor& theme) noexcept
{
    return firstReadable ({ juce::Colours::white, theme.textStrong, theme.background }, fill);
}

} // namespace vexo_ui
