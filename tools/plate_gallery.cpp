/*
 * Builds a fixed gallery of plate drawings from a live processor. For each captioned case it
 * resets every plate to one baseline, applies that case's parameter changes, simulates a driver
 * drag where the case needs one, and paints the shared PlateView into a double-resolution image
 * kept as a frame, four per row. After the frames it reconfigures the same view with four
 * differing bands at the editor's size and adds four PlateThumbnails under the frames. The cases
 * share only the processor's parameter tree, so each one relies on resetPlates running before it.
 * paint draws the section titles, then every stored frame with its caption and outline.
 */
#include "plate_gallery.h"

#include "parameter_catalogue.h"

#include <functional>

namespace quelvane::tools
{

namespace
{
    // Frame size in component pixels. Images are rendered at frameScale times this size and drawn
    // back into bounds of this size.
    constexpr int frameWidth = 236;
    constexpr int frameHeight = 118;
    constexpr int frameScale = 2; // frames stay sharp in snapshots up to this zoom

    using F = BandField;

    // Converts the plain value to the parameter's 0..1 range and sets it through the
    // host-notifying path, so listeners such as the view see it as they would see automation. The
    // id must name a parameter in the tree.
    void set (QuelvaneProcessor& processor, ParameterHandle parameter, float plain)
    {
        auto* p = processor.parameterTree().getParameter (parameter.id());
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Goes through bandParameter to find the parameter for this band and field, then sets it as
    // above.
    void setBand (QuelvaneProcessor& processor, int band, BandField field, float plain)
    {
        set (processor, bandParameter (band, field), plain);
    }

    // Every plate back to one look, so each frame differs from it in one thing only: the defaults,
    // on a larger, softer plate.
    void resetPlates (QuelvaneProcessor& processor)
    {
        // The global decay also returns to its default, since one case changes it.
        set (processor, param::decay, param::decay.row().defaultValue);
        for (int b = 0; b < bandCount; ++b)
            for (const auto field : { F::size, F::stiffness, F::shape, F::driverX, F::driverY, F::pickLX, F::pickLY, F::pickRX,
                                      F::pickRY, F::waterX, F::waterY, F::water, F::orbit, F::decay, F::level, F::material })
            {
                // Size and stiffness get fixed values, and every other field gets its default. So
                // band 2's material is its default, but its size is 0.8 whatever that default is.
                const float plain = field == F::size        ? 0.8f
                                    : field == F::stiffness ? 0.6f
                                                            : bandParameter (b, field).row().defaultValue;
                setBand (processor, b, field, plain);
            }
    }
} // namespace

// The view and the thumbnails all read the processor's parameter tree, so every setBand call below
// shows up in the next paint.
PlateGallery::PlateGallery (const vexo_ui::ThemeDescriptor& theme, QuelvaneProcessor& processor)
    : lookAndFeel (theme)
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    // One view serves every frame and then the live section, so any state a case leaves on it
    // carries into the cases after it.
    view = std::make_unique<PlateView> (processor.parameterTree());
    addAndMakeVisible (*view);
    // The view is sized to a frame so its paint matches the image's 1x coordinates.
    view->setBounds (0, 0, frameWidth, frameHeight);

    // A case: its caption, the band the view shows, and the changes applied after the reset.
    struct Shown
    {
        juce::String caption;
        int band;
        std::function<void()> setUp;
    };
    std::vector<Shown> shown;
    // One case per metal on band 0. The metal index is captured by value, so each lambda keeps its
    // own m.
    for (int m = 0; m < metalCount; ++m)
        shown.push_back ({ juce::String (metalNames[m]).toUpperCase(), 0, [&processor, m] { setBand (processor, 0, F::material, static_cast<float> (m)); } });
    shown.push_back ({ "STIFFNESS 0", 0, [&processor] { setBand (processor, 0, F::stiffness, 0.0f); } });
    shown.push_back ({ "STIFFNESS 1", 0, [&processor] { setBand (processor, 0, F::stiffness, 1.0f); } });
    // The band cases change no parameters. They differ only in the band passed to view->setBand.
    for (int b = 0; b < bandCount; ++b)
        shown.push_back ({ "BAND " + juce::String (bandNames[b]).toUpperCase(), b, [] {} });
    shown.push_back ({ "MID-SLOSH", 0, [&processor] {
                          setBand (processor, 0, F::material, 3.0f);
                          setBand (processor, 0, F::water, 0.8f);
                          setBand (processor, 0, F::waterX, 0.35f);
                          setBand (processor, 0, F::waterY, 0.45f);
                      } });
    // Captures this so it can give the view a constant orbit source, which makes the drawing
    // independent of live motion. The source stays on the view until it is cleared after the loop.
    shown.push_back ({ "MID-ORBIT", 0, [&processor, this] {
                          setBand (processor, 0, F::material, 2.0f);
                          setBand (processor, 0, F::orbit, 0.8f);
                          view->setOrbitSource ([] { return 0.9f; });
                      } });
    // Changes no parameters. The drag is simulated in the loop, which matches this caption by its
    // text.
    shown.push_back ({ "DRAGGING THE DRIVER", 0, [] {} });
    shown.push_back ({ "LONG DECAY, SHORT PLATE", 0, [&processor] {
                          set (processor, param::decay, 12.0f);
                          setBand (processor, 0, F::decay, 4.0f);
                          setBand (processor, 0, F::material, 1.0f);
                          setBand (processor, 0, F::shape, 1.2f);
                      } });

    const auto background = theme.background;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        // Resetting first means each frame differs from the baseline only by its own setUp.
        resetPlates (processor);
        shown[i].setUp();
        view->setBand (shown[i].band);

        const bool dragging = shown[i].caption == "DRAGGING THE DRIVER";
        // Recomputed on each call because the handle moves. mouseUp therefore lands where the drag
        // left the handle.
        const auto driver = [this] {
            const auto p = view->handlePosition (PlateHandle::Driver);
            const auto c = plate::handleCentre (view->plateBounds(), p.x, p.y);
            return juce::Point<float> (c.x, c.y);
        };
        // A synthetic left-button event from the main mouse source, aimed at the view, with the
        // given point as both position and down position.
        const auto event = [this] (juce::Point<float> at) {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, view.get(), view.get(), juce::Time(), at, juce::Time(), 1, false);
        };
        if (dragging)
        {
            // Press on the driver handle's centre, then drag 30 px left and 22 px up.
            view->mouseDown (event (driver()));
            view->mouseDrag (event (driver() + juce::Point<float> (-30.0f, -22.0f)));
        }

        // Cleared ARGB software image at frameScale times the frame size, e.g. 472 × 236.
        juce::Image image (juce::Image::ARGB, frameWidth * frameScale, frameHeight * frameScale, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            // Scaling lets the view paint in its own 236 × 118 coordinates onto the larger image.
            g.addTransform (juce::AffineTransform::scale (static_cast<float> (frameScale)));
            g.fillAll (background);
            // Painted while the button is still down, so the drag state is captured. Releasing the
            // mouse comes only after the paint.
            view->paintEntireComponent (g, true);
        }
        if (dragging)
            view->mouseUp (event (driver()));

        // Four frames per row. For i = 5: column 1, row 1, so x = 14 + 246 = 260 and y = 36 + 142
        // = 178.
        const int column = static_cast<int> (i % 4);
        const int row = static_cast<int> (i / 4);
        frames.push_back ({ shown[i].caption, { 14 + column * (frameWidth + 10), 36 + row * (frameHeight + 24), frameWidth, frameHeight }, std::move (image) });
    }

    // The live parts: four differing plates, the first focused and linked, the last switched off.
    resetPlates (processor);
    // Clears the constant source that the MID-ORBIT case left on the view.
    view->setOrbitSource ({});
    // Metal values for bands 0 to 3. This loop and the thumbnail loop both assume at least four
    // bands.
    const float metalsShown[] { 3.0f, 4.0f, 2.0f, 5.0f };
    for (int b = 0; b < 4; ++b)
        setBand (processor, b, F::material, metalsShown[b]);
    setBand (processor, 0, F::water, 0.7f);
    setBand (processor, 0, F::waterX, 0.62f);
    setBand (processor, 0, F::waterY, 0.42f);
    setBand (processor, 0, F::orbit, 0.6f);
    setBand (processor, 0, F::stiffness, 0.25f);
    setBand (processor, 1, F::decay, 2.0f);
    setBand (processor, 1, F::level, 0.6f);
    setBand (processor, 2, F::water, 0.5f);
    setBand (processor, 2, F::orbit, 0.7f);
    setBand (processor, 2, F::shape, 1.4f);
    setBand (processor, 2, F::size, 1.0f);
    setBand (processor, 3, F::stiffness, 0.1f);

    view->setBand (0);
    view->linkPlates = true;
    // Drives the live view from the processor's published motion rather than a fixed source.
    followPublishedMotion (*view, processor.publishedMotion());
    view->setBounds (14, 734, 556, 224);

    // Caption text for each card. The fourth is empty.
    const char* const ranges[] { "20 Hz-250 Hz", "250 Hz-1 kHz", "1 kHz-4 kHz", "" };
    for (int b = 0; b < 4; ++b)
    {
        auto card = std::make_unique<PlateThumbnail> (processor.parameterTree(), b);
        card->setRangeText (ranges[b]);
        card->focused = b == 0;
        card->linked = true;
        // Only the fourth card is inactive, which gives the OFF thumbnail.
        card->setActive (b < 3);
        addAndMakeVisible (*card);
        // Cards sit 245 px apart in one row at y 608, under the last frame row.
        card->setBounds (14 + b * (234 + 11), 608, 234, 100);
        thumbnails.push_back (std::move (card));
    }

    // Children built before they had this parent took the default look: give them this one, as the
    // editor does after building its tree.
    sendLookAndFeelChange();
    // Thumbnails cache their colours, so they are refreshed after the look-and-feel change reaches
    // them.
    for (auto& card : thumbnails)
        card->refreshColours();
}

// The children are destroyed and the look-and-feel pointer cleared while the lookAndFeel member
// still exists. Members are destroyed only after this body runs.
PlateGallery::~PlateGallery()
{
    thumbnails.clear();
    view.reset();
    setLookAndFeel (nullptr);
}

void PlateGallery::paint (juce::Graphics& g)
{
    // Theme read from the component's look and feel, which the constructor set.
    const auto& theme = vexo_ui::themeFor (*this);
    g.fillAll (theme.background);
    g.setColour (theme.backgroundText);
    g.setFont (lookAndFeel.themeFont (11.0f, true));
    g.drawText ("PLATE VIEW: METALS, STIFFNESS, BANDS, MOTION", juce::Rectangle<int> (14, 6, 700, 16), juce::Justification::centredLeft, false);
    g.drawText ("PLATE THUMBNAILS: FOCUSED AND LINKED, SOUNDING, OFF", juce::Rectangle<int> (14, 586, 700, 16),
                juce::Justification::centredLeft, false);
    g.drawText ("PLATE VIEW AT THE EDITOR'S SIZE", juce::Rectangle<int> (14, 716, 400, 16), juce::Justification::centredLeft, false);

    g.setFont (lookAndFeel.themeFont (9.5f, true));
    for (const auto& frame : frames)
    {
        g.setColour (theme.backgroundTextDim);
        // Caption strip 14 px high, starting 16 px above the frame's top.
        g.drawText (frame.caption, frame.bounds.withY (frame.bounds.getY() - 16).withHeight (14), juce::Justification::centredLeft, false);
        // The double-size image is scaled down into the frame's 1x bounds.
        g.drawImage (frame.image, frame.bounds.toFloat());
        g.setColour (theme.outline);
        g.drawRect (frame.bounds, 1);
    }
}

} // namespace quelvane::tools
