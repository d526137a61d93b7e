/*
 * Draws one band's card: a miniature of its plate with the driver, the pickups, the orbit rings
 * and the water drop, plus mute and solo toggles, a metal chooser, decay and level trim bars, and
 * a range label. The constructor attaches a callback to each of the band's parameters that copies
 * the value into values and repaints. Every band's solo gets one too, so isHeard can tell whether
 * another band's solo silences this one. paint draws the card and then paintMiniature. That
 * rebuilds the cached gradients, outline, grain and texture only when the rectangle, background,
 * metal or stiffness change. It re-renders the miniature image only when the pixel scale or
 * texture opacity change.
 */
#include "plate_thumbnail.h"

#include "parameter_binding.h"
#include "parameter_catalogue.h"
#include "plate_look.h"
#include "readable_ink.h"
#include "vexo_look_and_feel.h"

#include <cmath>
#include <functional>

namespace quelvane
{

namespace
{
    // Callers derive alphas from parameter values that can pass 1: an orbit of 2 gives 0.35 * 2 +
    // 0.55 = 1.25, clamped to 1.
    juce::Colour withAlpha (juce::Colour c, float alpha)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    // A square box centred on the point; centre (10, 10) and diameter 8 give (6, 6, 8, 8).
    juce::Rectangle<float> disc (plate::Point centre, float diameter) noexcept
    {
        return { centre.x - 0.5f * diameter, centre.y - 0.5f * diameter, diameter, diameter };
    }

    // NaN fails the first test and becomes 0, as does any negative value; anything at or above 1
    // becomes 1.
    float unitClamp (float v) noexcept
    {
        return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    }
} // namespace

PlateThumbnail::PlateThumbnail (juce::AudioProcessorValueTreeState& parameters, int bandIndex)
    : band (juce::jlimit (0, 3, bandIndex))
{
    const juce::String name = bandName();
    setTitle ("Edit " + name + " plate");
    setDescription ("Focus the " + name + " plate for editing");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false); // the host keeps its keys

    // Mute and solo take their caption and help text from their own parameter's row.
    for (auto [button, field] : { std::pair { &muteButton, BandField::mute }, std::pair { &soloButton, BandField::solo } })
    {
        const auto& row = bandParameter (band, field).row();
        button->setTitle (row.caption);
        button->setDescription (row.help);
        button->setTooltip (row.help);
    }
    for (auto* b : { &muteButton, &soloButton })
    {
        b->setClickingTogglesState (true);
        b->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }

    // Item IDs start at 1 because a combo box treats ID 0 as no selection.
    int id = 1;
    for (const char* metal : metalNames)
        materialBox.addItem (metal, id++);
    materialBox.setTitle (name + " plate material");
    materialBox.setTooltip (bandParameter (band, BandField::material).row().help);
    materialBox.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (materialBox);

    using F = BandField;
    // One attachment per field: its callback stores the value through the given setter and then
    // repaints the card.
    const auto attach = [this, &parameters] (F field, std::function<void (float)> store) {
        auto& p = parameterFor (parameters, bandParameterId (band, field));
        attachments.push_back (std::make_unique<juce::ParameterAttachment> (p, [this, store = std::move (store)] (float v) {
            store (v);
            repaint();
        }));
    };
    attach (F::shape, [this] (float v) { values.shape = v; });
    attach (F::size, [this] (float v) { values.size = v; });
    attach (F::driverX, [this] (float v) { values.driverX = v; });
    attach (F::driverY, [this] (float v) { values.driverY = v; });
    attach (F::pickLX, [this] (float v) { values.pickLX = v; });
    attach (F::pickLY, [this] (float v) { values.pickLY = v; });
    attach (F::pickRX, [this] (float v) { values.pickRX = v; });
    attach (F::pickRY, [this] (float v) { values.pickRY = v; });
    attach (F::water, [this] (float v) { values.water = v; });
    attach (F::waterX, [this] (float v) { values.waterX = v; });
    attach (F::waterY, [this] (float v) { values.waterY = v; });
    attach (F::orbit, [this] (float v) { values.orbit = v; });
    attach (F::stiffness, [this] (float v) { values.stiffness = v; });
    attach (F::decay, [this] (float v) { values.bandDecay = v; });
    attach (F::level, [this] (float v) { values.level = v; });
    // The metal is kept as an index, not as the raw parameter value.
    attach (F::material, [this] (float v) { values.material = plate::materialIndex (v); });
    // Mute and the solos count as on from 0.5 upwards.
    attach (F::mute, [this] (float v) { muted = v >= 0.5f; });
    // Every band's solo is watched, not just this one's, because any solo elsewhere silences this
    // band.
    for (int b = 0; b < bandCount; ++b)
        attachments.push_back (std::make_unique<juce::ParameterAttachment> (parameterFor (parameters, bandParameterId (b, F::solo)), [this, b] (float v) {
            soloed[static_cast<size_t> (b)] = v >= 0.5f;
            repaint();
        }));
    // Each callback is run once with the parameter's current value, so values start from the
    // parameters and not from their defaults.
    for (auto& a : attachments)
        a->sendInitialUpdate();

    // The controls get their own attachments to keep their shown state in step with the same
    // parameters.
    muteAttachment = std::make_unique<juce::ButtonParameterAttachment> (bindControl (parameters, bandParameterId (band, F::mute), muteButton), muteButton);
    soloAttachment = std::make_unique<juce::ButtonParameterAttachment> (bindControl (parameters, bandParameterId (band, F::solo), soloButton), soloButton);
    materialAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (bindControl (parameters, bandParameterId (band, F::material), materialBox), materialBox);
    muteAttachment->sendInitialUpdate();
    soloAttachment->sendInitialUpdate();
    materialAttachment->sendInitialUpdate();

    // Colours come from the theme, so they are set once the controls exist.
    refreshColours();
}

PlateThumbnail::~PlateThumbnail()
{
    // The attachments are released before the controls and the fields their callbacks write to go
    // away.
    materialAttachment.reset();
    soloAttachment.reset();
    muteAttachment.reset();
    attachments.clear();
}

juce::String PlateThumbnail::bandName() const
{
    return juce::String (bandNames[band]).toUpperCase();
}

void PlateThumbnail::refreshColours()
{
    // The band colour is cached here for paint and paintTrimRow.
    const auto& theme = vexo_ui::themeFor (*this);
    bandColour = theme.bandColours[static_cast<size_t> (band)];
    // 0xa8 of 0xff is about 66% opacity.
    const auto dimText = theme.text.withAlpha (static_cast<juce::uint8> (0xa8));
    for (auto* b : { &muteButton, &soloButton })
    {
        b->setColour (juce::TextButton::buttonColourId, theme.surface);
        b->setColour (juce::TextButton::textColourOffId, readableDimInk (theme, 0xa8));
    }
    // Neither white nor dark text reads 4.5:1 on the mute red, so the red is darkened as a switched-on
    // toggle's accent is, until white does; the solo amber keeps its colour and takes dark text.
    const auto muteOn = vexo_ui::toggleOnFill (juce::Colour (0xffc0504b));
    const juce::Colour soloOn (0xffcf9b34);
    muteButton.setColour (juce::TextButton::buttonOnColourId, muteOn);
    soloButton.setColour (juce::TextButton::buttonOnColourId, soloOn);
    // Judged on the fill the look really draws, the colour at 0.9 saturation.
    muteButton.setColour (juce::TextButton::textColourOnId, vexo_ui::inkOnFill (muteOn.withMultipliedSaturation (0.9f), theme));
    soloButton.setColour (juce::TextButton::textColourOnId, vexo_ui::inkOnFill (soloOn.withMultipliedSaturation (0.9f), theme));
    materialBox.setColour (juce::ComboBox::backgroundColourId, theme.surface);
    materialBox.setColour (juce::ComboBox::textColourId, theme.text);
    materialBox.setColour (juce::ComboBox::outlineColourId, theme.text.withAlpha (static_cast<juce::uint8> (0x40)));
    materialBox.setColour (juce::ComboBox::arrowColourId, dimText);
    repaint();
}

void PlateThumbnail::setActive (bool shouldBeActive)
{
    // Repeated calls with the same state leave the titles, tooltip and focus alone and do not
    // repaint.
    if (shouldBeActive == active)
        return;
    active = shouldBeActive;
    const juce::String name = bandName();
    // An inactive card ignores clicks on itself and on its children.
    setInterceptsMouseClicks (active, active);
    setWantsKeyboardFocus (active);
    // Disabled as well as deaf, so its mute, solo and metal are greyed and do not look live.
    setEnabled (active);
    if (active)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setTitle ("Edit " + name + " plate");
        setDescription ("Focus this sounding plate for editing");
        setTooltip (name + " plate - click to focus and edit it.");
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        // An inactive card drops its focus, so paint no longer draws the EDITING label or the
        // thick band-coloured border.
        focused = false;
        setTitle ("Inactive " + name + " plate");
        setDescription ("This plate is off at the current Plates setting");
        setTooltip (name + " plate is off because the active plate count is lower.");
    }
    repaint();
}

bool PlateThumbnail::isHeard() const noexcept
{
    // Heard means not muted and either no band soloed or this band soloed. If band 1 is soloed, an
    // unmuted band 0 is not heard.
    const bool anySoloed = std::find (soloed.begin(), soloed.end(), true) != soloed.end();
    return ! muted && (! anySoloed || soloed[static_cast<size_t> (band)]);
}

void PlateThumbnail::setRangeText (const juce::String& text)
{
    // An unchanged range skips the description update and the repaint.
    if (text == range)
        return;
    range = text;
    // Only an active card shows the range in its description; the inactive one keeps its own.
    // setActive (true) writes a description without the range.
    if (active)
        setDescription ("Focus the " + bandName() + " plate for editing (" + range + ")");
    repaint();
}

void PlateThumbnail::resized()
{
    const int w = getWidth();
    // Laid out from the right edge: mute and solo stacked in a 25-pixel column, and the metal box
    // 100 pixels in. The trim rows end at width - 108, clear of the box.
    muteButton.setBounds (w - 25, 22, 17, 14);
    soloButton.setBounds (w - 25, 38, 17, 14);
    materialBox.setBounds (w - 100, 78, 92, 17);
}

void PlateThumbnail::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag is not taken as a click.
    if (active && ! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

bool PlateThumbnail::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Only a bare space or return on an active card counts. Anything else returns false, so the
    // key passes on.
    if (! active || key.getModifiers().isAnyModifierKeyDown()
        || (code != juce::KeyPress::spaceKey && code != juce::KeyPress::returnKey))
        return false;
    if (onClick)
        onClick();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> PlateThumbnail::createAccessibilityHandler()
{
    // Exposed as a button whose press action keeps the same guard as a mouse click.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] {
            if (active && onClick)
                onClick();
        }));
}

void PlateThumbnail::rebuildCacheIfNeeded (plate::Rect rect, juce::Colour background)
{
    // Stiffness is clamped before it is compared and used, so all out-of-range values share one
    // cached drawing.
    const float stiffness = unitClamp (values.stiffness);
    // Exactly: the cache holds the drawing of these very values.
    if (cache.valid && cache.rect == rect && cache.background == background && cache.material == values.material
        && std::equal_to<float>() (cache.stiffness, stiffness))
        return;

    cache.valid = true;
    // Counts rebuilds; the drawing does not use it.
    ++cache.builds;
    cache.rect = rect;
    cache.background = background;
    cache.material = values.material;
    cache.stiffness = stiffness;

    const plate::MetalLook metal = plate::metalLook (values.material);
    cache.face = plate::faceGradient (metal.base, stiffness, rect.x, rect.y, rect.bottom());
    // The rim gradient runs from a lighter top to a much darker bottom; it strokes the outline.
    cache.edge = juce::ColourGradient (metal.base.brighter (0.16f), rect.x, rect.y, metal.base.darker (0.72f), rect.x,
                                       rect.bottom(), false);
    const float cx = rect.x + 0.5f * rect.w;
    // The highlight spans 2t across the plate, diagonally from above-left to below-right of the
    // centre. Roughness 0 gives t = 0.22 * width and roughness 1 gives t = 1.17 * width.
    const float t = (0.95f * metal.roughness + 0.22f) * rect.w;
    cache.highlight = plate::highlightGradient (plate::highlightStrength (metal.roughness, metal.shine, stiffness));
    cache.highlight.point1 = { cx - t, rect.y };
    cache.highlight.point2 = { cx + t, rect.bottom() };
    cache.texture = plate::textureImage (band, rect.w, rect.h, metal);

    // The inset is 2% of the shorter side and serves as both margin and ripple amplitude, so the
    // ripple stays inside the rectangle. A 120 by 60 plate gets 1.2.
    const float inset = 0.02f * std::min (rect.w, rect.h);
    const plate::Rect area { rect.x + inset, rect.y + inset, rect.w - 2.0f * inset, rect.h - 2.0f * inset };
    cache.outline = plate::toPath (plate::plateOutline (8, area, stiffness, inset, 24.0f));

    cache.grain.clear();
    for (const auto& row : plate::miniatureGrainRows (rect, stiffness))
    {
        // Each grain row starts its own subpath, so the rows are not joined to one another.
        cache.grain.startNewSubPath (row.front().x, row.front().y);
        for (size_t i = 1; i < row.size(); ++i)
            cache.grain.lineTo (row[i].x, row[i].y);
    }
    // The pieces changed, so the rendered miniature is dropped and paintMiniature renders it
    // again.
    cache.miniature.reset();
}

void PlateThumbnail::paintMiniature (juce::Graphics& g, float textureOpacity, float veil)
{
    const auto& theme = vexo_ui::themeFor (*this);
    const plate::Rect rect = plate::miniaturePlate (static_cast<float> (getWidth()), values.size, values.shape);
    // An empty plate draws nothing and leaves the cache untouched.
    if (rect.isEmpty())
        return;
    rebuildCacheIfNeeded (rect, theme.background);
    const plate::MetalLook metal = plate::metalLook (values.material);
    const auto area = plate::toRectangle (rect);

    const float pixelScale = vexo_ui::pixelScaleOf (g);
    const std::equal_to<float> same; // the miniature is drawn for this very scale and opacity
    // The image is rendered again when it is missing, when the display scale changes, or when the
    // opacity changes between 1 and 0.35 as the card turns on or off.
    if (! cache.miniature.isValid() || ! same (cache.miniature.pixelScale(), pixelScale) || ! same (cache.miniatureOpacity, textureOpacity))
    {
        cache.miniatureOpacity = textureOpacity;
        const float roughness = metal.roughness;
        // One pixel of margin around the integer box keeps the rim stroke's soft edge from being
        // cut off.
        cache.miniature.render (area.getSmallestIntegerContainer().expanded (1), pixelScale, [this, area, roughness, textureOpacity] (juce::Graphics& mg) {
            mg.setGradientFill (cache.face);
            mg.fillPath (cache.outline);
            {
                // The highlight, grain and texture are clipped to the rippled outline. The state
                // is restored first so the rim stroke can straddle the edge.
                juce::Graphics::ScopedSaveState clipped (mg);
                mg.reduceClipRegion (cache.outline);
                mg.setGradientFill (cache.highlight);
                mg.fillRect (area);
                mg.setColour (juce::Colours::white.withAlpha (0.025f + 0.025f * roughness));
                mg.strokePath (cache.grain, juce::PathStrokeType (0.6f));
                if (cache.texture.isValid())
                {
                    mg.setOpacity (textureOpacity);
                    mg.drawImage (cache.texture, area);
                }
            }
            mg.setGradientFill (cache.edge);
            mg.strokePath (cache.outline, juce::PathStrokeType (0.8f));
        });
    }
    cache.miniature.drawTo (g);
    // The veil is the card's surface colour, widened by a pixel to cover the render margin.
    if (veil > 0.0f)
    {
        g.setColour (theme.surface.withAlpha (veil));
        g.fillRect (area.expanded (1.0f));
    }

    const juce::Colour ink = plate::inkOver (metal.base);
    // Handle positions are clamped to 0-1, so out-of-range values sit on the plate's edge.
    const auto at = [rect] (float x, float y) { return plate::handleCentre (rect, unitClamp (x), unitClamp (y)); };

    // The rings are clipped to the plate's rectangle. With orbit 0.5 on a 60-unit-high plate the
    // radius is 0.18 * 0.5 * 60 = 5.4.
    if (values.orbit > 0.0f)
    {
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path clip;
        clip.addRectangle (area);
        g.reduceClipRegion (clip);
        const float o = values.orbit;
        const float radius = 0.18f * std::min (o, 1.0f) * rect.h;
        const plate::Point pickups[] { at (values.pickLX, values.pickLY), at (values.pickRX, values.pickRY) };
        // A wider ink ring under a thinner pickup-coloured ring keeps the rings visible on any
        // metal.
        g.setColour (withAlpha (ink, 0.35f * o + 0.55f));
        for (const auto& p : pickups)
            g.drawEllipse (disc (p, 2.0f * radius), 1.8f);
        g.setColour (withAlpha (plate::pickupColour, 0.45f * o + 0.55f));
        for (const auto& p : pickups)
            g.drawEllipse (disc (p, 2.0f * radius), 0.8f);
    }

    struct Dot
    {
        plate::Point centre;
        const char* letter;
        juce::Colour colour;
    };
    const Dot dots[] { { at (values.driverX, values.driverY), "D", plate::driverColour },
                       { at (values.pickLX, values.pickLY), "L", plate::pickupColour },
                       { at (values.pickRX, values.pickRY), "R", plate::pickupColour } };
    g.setFont (vexo_ui::themeFont (*this, 8.0f, true));
    for (const auto& d : dots)
    {
        g.setColour (d.colour);
        g.fillEllipse (disc (d.centre, 8.0f));
        g.setColour (ink);
        g.drawEllipse (disc (d.centre, 8.0f), 1.2f);
        // The letters are always dark ink, since they sit on the fixed driver and pickup colours,
        // not on the metal.
        g.setColour (plate::darkInk);
        g.drawText (d.letter, disc (d.centre, 8.0f), juce::Justification::centred, false);
    }

    if (values.water > 0.0f)
    {
        const auto pool = at (values.waterX, values.waterY);
        const float x = pool.x, y = pool.y;
        juce::Path drop;
        // The drop is 9 units tall: its tip is 4.5 above the pool point and its rounded bottom
        // bulges below it.
        drop.startNewSubPath (x, y - 4.5f);
        drop.cubicTo (x - 1.0f, y - 2.6f, x - 3.4f, y - 0.3f, x - 3.4f, y + 1.5f);
        drop.cubicTo (x - 3.4f, y + 5.5f, x + 3.4f, y + 5.5f, x + 3.4f, y + 1.5f);
        drop.cubicTo (x + 3.4f, y - 0.3f, x + 1.0f, y - 2.6f, x, y - 4.5f);
        drop.closeSubPath();
        // A larger water value makes the drop more opaque, up to a cap at 1.
        const float w = std::min (values.water, 1.0f);
        g.setColour (withAlpha (theme.water, 0.35f * w + 0.65f));
        g.fillPath (drop);
        g.setColour (withAlpha (ink, 0.25f * w + 0.75f));
        g.strokePath (drop, juce::PathStrokeType (1.0f));
    }
}

void PlateThumbnail::paintTrimRow (juce::Graphics& g, const char* label, float y, float fraction)
{
    const auto& theme = vexo_ui::themeFor (*this);
    // Each row runs from x = 8 to width - 108. The label takes up to 25 of that, and the track
    // takes the rest, never less than zero.
    const float rowWidth = static_cast<float> (getWidth() - 116);
    const float labelWidth = std::min (rowWidth, 25.0f);
    g.setColour (dimmedInk (theme.textStrong, 0xc7, theme.surface));
    g.setFont (vexo_ui::themeFont (*this, 8.5f, true));
    g.drawText (label, juce::Rectangle<float> (8.0f, y, labelWidth, 9.0f), juce::Justification::centredLeft, false);

    const juce::Rectangle<float> track (8.0f + labelWidth, y + 3.0f, std::max (rowWidth - labelWidth, 0.0f), 3.0f);
    g.setColour (theme.outline);
    g.fillRoundedRectangle (track, 1.5f);
    g.setColour (bandColour);
    // The fill is the given fraction of the track's width, drawn from its left end.
    g.fillRoundedRectangle (track.withWidth (fraction * track.getWidth()), 1.5f);
    g.setColour (theme.textStrong.withAlpha (static_cast<juce::uint8> (0xcc)));
    // The centre tick sits on a whole pixel so its one-pixel line stays crisp.
    g.fillRect (juce::Rectangle<float> (static_cast<float> (juce::roundToInt (track.getCentreX())), track.getY() - 1.0f, 1.0f,
                                        track.getHeight() + 2.0f));
}

void PlateThumbnail::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    const auto card = getLocalBounds().toFloat();
    g.setColour (theme.surface);
    g.fillRoundedRectangle (card, 5.0f);
    // The focused border is 2 pixels wide. Insetting by half the line keeps the stroke inside the
    // card.
    const float line = focused ? 2.0f : 1.0f;
    g.setColour (focused ? bandColour : theme.outline);
    g.drawRoundedRectangle (card.reduced (0.5f * line), 5.0f, line);

    // The band swatch dims to 45% alpha on an inactive card.
    g.setColour (active ? bandColour : bandColour.withMultipliedAlpha (0.45f));
    g.fillRoundedRectangle ({ 8.0f, 7.0f, 4.0f, 10.0f }, 1.0f);
    g.setColour (active ? theme.textStrong : dimmedInk (theme.textStrong, 0x99, theme.surface));
    g.setFont (vexo_ui::themeFont (*this, 10.0f, true));
    g.drawText (bandName(), juce::Rectangle<int> (17, 4, 58, 16), juce::Justification::centredLeft, false);

    if (active)
    {
        g.setFont (vexo_ui::themeFont (*this, 8.0f, true));
        if (focused)
            g.drawText ("EDITING", juce::Rectangle<int> (65, 4, 38, 16), juce::Justification::centredLeft, false);
        if (linked)
        {
            g.setColour (dimmedInk (theme.textStrong, 0xd9, theme.surface));
            g.drawText ("LINKED", juce::Rectangle<int> (105, 4, 36, 16), juce::Justification::centredLeft, false);
        }
        g.setColour (dimmedInk (theme.textStrong, 0xb8, theme.surface, 8.0));
        g.setFont (vexo_ui::themeFont (*this, 9.5f, false));
        // The range is fitted into the space from x = 143 to 8 pixels short of the right edge,
        // squeezed horizontally to 0.92 if needed.
        g.drawFittedText (range, juce::Rectangle<int> (143, 4, getWidth() - 151, 16), juce::Justification::centredRight, 1, 0.92f);
    }

    // The plate fades under a veil of the card's surface: off, or silenced by a mute or another's solo.
    paintMiniature (g, active ? 1.0f : 0.35f, ! active ? offVeil : isHeard() ? 0.0f
                                                                             : silentVeil);

    if (active)
    {
        // At y 77 and 87 the rows line up with the metal box at y 78.
        paintTrimRow (g, "DEC", 77.0f, plate::decayBarFraction (values.bandDecay));
        paintTrimRow (g, "LVL", 87.0f, plate::levelBarFraction (values.level));
    }
    else
    {
        // The OFF pill sits 8 pixels in from the card's right edge.
        const juce::Rectangle<float> pill (static_cast<float> (getWidth() - 38), 5.0f, 30.0f, 14.0f);
        const auto pillColour = theme.outline.brighter (0.12f);
        g.setColour (pillColour);
        g.fillRoundedRectangle (pill, 2.5f);
        // A light theme's dark text does not read on its dark outline: then the background text or white.
        g.setColour (vexo_ui::firstReadable ({ dimmedInk (theme.textStrong, 0xc7, pillColour), theme.backgroundText, juce::Colours::white },
                                             pillColour));
        g.setFont (vexo_ui::themeFont (*this, 8.5f, true));
        g.drawText ("OFF", pill, juce::Justification::centred, false);
    }
}

} // namespace quelvane
