/*
 * Exercises PlateView, the component that draws a band's plate and lets the user drag its driver,
 * two pickups and water pool across it. Each test builds a view over a fixture processor whose
 * four bands all have Size 1, hosts it at 556 x 224 and drives it with a simulated mouse, a manual
 * tick() or a render. HostRecorder counts the begin, change and end gesture calls each parameter
 * sends to the host, so the tests can check how a drag is reported as well as where it lands.
 * Other tests read the view's cached outline, grain and texture, its smoothed motion values, and
 * the rectangles it asks to repaint.
 */
#include "editor_test_support.h"
#include "plate_look.h"
#include "plate_view.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
// The eight position parameter suffixes of one band, used to show that a missed press touched none
// of them.
const char* const positionFields[] { "DriverX", "DriverY", "PickLX", "PickLY", "PickRX", "PickRY", "WaterX", "WaterY" };

// Bands are counted from zero in code but from one in parameter IDs: bandId (0, "DriverX") gives
// "band1DriverX".
juce::String bandId (int band, const char* field)
{
    return "band" + juce::String (band + 1) + field;
}

// The editor's view, 556 x 224, with every plate at Size 1 and Shape 2: a 400 x 200 plate at (78, 12),
// so plate positions map to whole pixels.
struct PlateViewFixture : ::testing::Test
{
    QuelvaneProcessor processor;
    ThemedHost host;
    // Declared after the processor and host, so it is destroyed first, while the parameter tree it
    // was built on still exists.
    std::unique_ptr<PlateView> view;

    void SetUp() override
    {
        // Size is set on all four bands before the view exists, so the view's first layout already
        // uses the 400 x 200 plate.
        for (int b = 0; b < 4; ++b)
            setPlain (processor, bandId (b, "Size"), 1.0f);
        view = std::make_unique<PlateView> (processor.parameterTree());
        // Gives the view the editor's 556 x 224 area, which places the plate at (78, 12).
        host.hold (*view, { 0, 0, 556, 224 });
    }

    // Converts a handle's plate fractions into the pixel the view draws it at, so a press there
    // lands exactly on the handle.
    juce::Point<float> centreOf (PlateHandle handle) const
    {
        const auto p = view->handlePosition (handle);
        const auto c = plate::handleCentre (view->plateBounds(), p.x, p.y);
        return { c.x, c.y };
    }

    // Maps plate fractions to view pixels: at (0.5f, 0.5f) is (78 + 200, 12 + 100) = (278, 112).
    static juce::Point<float> at (float x, float y) { return { 78.0f + 400.0f * x, 12.0f + 200.0f * y }; }

    // Paints the host over the theme's background colour, which is how the tests read pixels and
    // trigger cache builds.
    juce::Image render() { return renderComponent (host, host.look.theme().background); }
};
} // namespace

TEST_F (PlateViewFixture, PlateSitsWhereTheGeometrySays)
{
    // The plate is centred: (556 - 400) / 2 = 78 and (224 - 200) / 2 = 12.
    const auto r = view->plateBounds();
    EXPECT_FLOAT_EQ (r.x, 78.0f);
    EXPECT_FLOAT_EQ (r.y, 12.0f);
    EXPECT_FLOAT_EQ (r.w, 400.0f);
    EXPECT_FLOAT_EQ (r.h, 200.0f);
}

TEST_F (PlateViewFixture, ClickOutOfReachDoesNothingAndTheTieGoesToTheWater)
{
    // DriverX 0.55 puts the driver at 78 + 0.55 x 400 = 298.
    setPlain (processor, "band1DriverX", 0.55f); // driver at (298, 112), pool at (278, 112)
    setPlain (processor, "band1DriverY", 0.5f);
    HostRecorder recorder (processor);
    Mouse mouse { *view };

    // The driver is about 29 px away, sqrt (20² + 21²), so neither handle is within reach and no
    // gesture starts.
    mouse.down ({ 278.0f, 133.0f }); // 21 px below the pool, farther from the rest
    EXPECT_FALSE (view->isDragging());
    mouse.drag ({ 300.0f, 150.0f });
    mouse.up ({ 300.0f, 150.0f });
    for (const char* field : positionFields)
    {
        EXPECT_EQ (recorder.of (bandId (0, field)).begins, 0) << field;
        EXPECT_EQ (recorder.of (bandId (0, field)).changes, 0) << field;
    }
    // The pool did not follow the later drag, because nothing was grabbed.
    EXPECT_FLOAT_EQ (plainValue (processor, "band1WaterY"), 0.5f);

    // Equal distances to both handles must resolve to the pool.
    mouse.down ({ 288.0f, 112.0f }); // 10 px from both
    EXPECT_EQ (view->draggedHandle(), PlateHandle::Water);
    // The cursor changes to a dragging hand only while a handle is held, and goes back to a
    // pointing hand on release.
    EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    EXPECT_EQ (recorder.of ("band1WaterX").begins, 1);
    EXPECT_EQ (recorder.of ("band1WaterY").begins, 1);
    EXPECT_EQ (recorder.of ("band1DriverX").begins, 0);
    mouse.up ({ 288.0f, 112.0f });
    EXPECT_EQ (recorder.of ("band1WaterX").ends, 1);
    EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (PlateViewFixture, DragPastTheEdgeStopsTheHandleAtFiveAndNinetyFivePercent)
{
    Mouse mouse { *view };
    mouse.down (centreOf (PlateHandle::Driver));
    // Far outside the plate, both coordinates stop at 0.05 instead of following the pointer.
    mouse.drag ({ -40.0f, -40.0f });
    EXPECT_NEAR (plainValue (processor, "band1DriverX"), 0.05f, 1e-6f);
    EXPECT_NEAR (plainValue (processor, "band1DriverY"), 0.05f, 1e-6f);
    mouse.drag ({ 900.0f, 900.0f });
    EXPECT_NEAR (plainValue (processor, "band1DriverX"), 0.95f, 1e-6f);
    EXPECT_NEAR (plainValue (processor, "band1DriverY"), 0.95f, 1e-6f);
    // The view's own reading of the handle agrees with the clamped parameter.
    EXPECT_NEAR (view->handlePosition (PlateHandle::Driver).x, 0.95f, 1e-6f);
    // Coming back inside lands on the pointer's own spot, so the pixels lost to the clamp are not
    // carried as an offset.
    mouse.drag (at (0.3f, 0.6f));
    mouse.up (at (0.3f, 0.6f));
    EXPECT_NEAR (plainValue (processor, "band1DriverX"), 0.3f, 1e-6f);
    EXPECT_NEAR (plainValue (processor, "band1DriverY"), 0.6f, 1e-6f);
}

// With Shift held a handle follows a tenth of the pointer's moves, and letting go of Shift moves
// nothing by itself.
TEST_F (PlateViewFixture, ShiftDragsAHandleATenthAsFar)
{
    setPlain (processor, "band1DriverX", 0.3f);
    setPlain (processor, "band1DriverY", 0.8f);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    Mouse mouse { *view };
    const auto from = centreOf (PlateHandle::Driver);
    mouse.down (from);
    ASSERT_EQ (view->draggedHandle(), PlateHandle::Driver);
    // Shift scales 100 px down to 10 px, and 10 / 400 gives the expected step of 0.025.
    mouse.drag (from + juce::Point<float> (100.0f, 0.0f), shift); // 100 px: a fortieth of the plate's width
    const float fineX = plainValue (processor, "band1DriverX");
    // Releasing Shift re-anchors the drag at the current point, so the handle does not jump to
    // where a full-scale drag would put it.
    mouse.drag (from + juce::Point<float> (100.0f, 0.0f)); // Shift let go, the pointer still
    EXPECT_FLOAT_EQ (plainValue (processor, "band1DriverX"), fineX);
    // The next 40 px count in full: 40 / 400 = 0.1.
    mouse.drag (from + juce::Point<float> (140.0f, 0.0f)); // 40 px more, in full
    mouse.up (from + juce::Point<float> (140.0f, 0.0f));
    EXPECT_EQ (view->draggedHandle(), PlateHandle::None);
    EXPECT_NEAR (fineX - 0.3f, 0.025f, 0.003f);
    EXPECT_NEAR (plainValue (processor, "band1DriverX") - fineX, 0.1f, 0.003f);
    // A horizontal drag leaves Y alone, within the same tolerance.
    EXPECT_NEAR (plainValue (processor, "band1DriverY"), 0.8f, 0.003f);
}

TEST_F (PlateViewFixture, DragWritesNothingUntilThePointerMovesAndNothingTwice)
{
    HostRecorder recorder (processor);
    Mouse mouse { *view };
    // A press about 6.4 px off the centre still grabs the handle.
    mouse.down (centreOf (PlateHandle::PickupRight) + juce::Point<float> (5.0f, -4.0f));
    EXPECT_EQ (view->draggedHandle(), PlateHandle::PickupRight);
    EXPECT_EQ (recorder.of ("band1PickRX").begins, 1);
    // A press opens the gesture but writes no value until the pointer moves.
    EXPECT_EQ (recorder.of ("band1PickRX").changes, 0); // the press alone does not pull the handle
    EXPECT_EQ (recorder.of ("band1PickRY").changes, 0);

    mouse.drag (at (0.25f, 0.5f));
    EXPECT_EQ (recorder.of ("band1PickRX").changes, 1);
    EXPECT_EQ (recorder.of ("band1PickRY").changes, 1);
    // A drag to the same spot sends no change, because each value is written only when it differs.
    mouse.drag (at (0.25f, 0.5f)); // same place: the host hears nothing new
    mouse.up (at (0.25f, 0.5f));
    EXPECT_EQ (recorder.of ("band1PickRX").changes, 1);
    EXPECT_EQ (recorder.of ("band1PickRY").changes, 1);
    EXPECT_EQ (recorder.of ("band1PickRX").ends, 1);
    EXPECT_EQ (recorder.of ("band1PickRY").ends, 1);
}

TEST_F (PlateViewFixture, LinkedDragMovesAllFourPlatesWithOneGestureEach)
{
    // Selects the second band, whose parameters are named band2....
    view->setBand (1);
    for (const bool linked : { false, true })
    {
        SCOPED_TRACE (linked ? "linked" : "unlinked");
        for (int b = 0; b < 4; ++b)
        {
            setPlain (processor, bandId (b, "PickLX"), 0.23f);
            setPlain (processor, bandId (b, "PickLY"), 0.38f);
        }
        HostRecorder recorder (processor);
        view->linkPlates = linked;
        Mouse mouse { *view };
        mouse.down (centreOf (PlateHandle::PickupLeft));
        for (int step = 1; step <= 4; ++step)
            mouse.drag (at (0.23f + 0.0425f * static_cast<float> (step), 0.38f + 0.08f * static_cast<float> (step)));
        mouse.up (at (0.4f, 0.7f));

        for (int b = 0; b < 4; ++b)
        {
            // Unlinked, only the shown band (index 1) may move; linked, every band moves, each
            // inside its own single gesture.
            const bool moves = linked || b == 1;
            for (const char* field : { "PickLX", "PickLY" })
            {
                const auto counts = recorder.of (bandId (b, field));
                EXPECT_EQ (counts.begins, moves ? 1 : 0) << b << field;
                EXPECT_EQ (counts.ends, moves ? 1 : 0) << b << field;
                EXPECT_EQ (counts.changes > 0, moves) << b << field;
            }
            EXPECT_NEAR (plainValue (processor, bandId (b, "PickLX")), moves ? 0.4f : 0.23f, 1e-6f) << b;
            EXPECT_NEAR (plainValue (processor, bandId (b, "PickLY")), moves ? 0.7f : 0.38f, 1e-6f) << b;
            // Linking spreads only the grabbed handle, never the other handles.
            EXPECT_EQ (recorder.of (bandId (b, "PickRX")).begins, 0) << b; // only the dragged handle
        }
    }
}

TEST_F (PlateViewFixture, LinkSwitchedOnMidDragOpensTheOtherPlatesOnce)
{
    HostRecorder recorder (processor);
    Mouse mouse { *view };
    mouse.down (centreOf (PlateHandle::Water));
    mouse.drag (at (0.4f, 0.4f));
    // Before linking is switched on, the other bands have no gesture open.
    EXPECT_EQ (recorder.of ("band2WaterX").begins, 0);

    view->linkPlates = true; // as the editor's link switch does
    // Calling this twice must not open a second gesture on any band: each still counts one begin.
    view->openLinkedGestures();
    view->openLinkedGestures();
    mouse.drag (at (0.3f, 0.3f));
    mouse.drag (at (0.2f, 0.3f));
    mouse.up (at (0.2f, 0.3f));
    // Bands 2 to 4 were opened mid-drag and still follow the pool to 0.2, each closing its gesture
    // once.
    for (int b = 1; b < 4; ++b)
    {
        EXPECT_EQ (recorder.of (bandId (b, "WaterX")).begins, 1) << b;
        EXPECT_EQ (recorder.of (bandId (b, "WaterX")).ends, 1) << b;
        EXPECT_NEAR (plainValue (processor, bandId (b, "WaterX")), 0.2f, 1e-6f) << b;
    }
}

TEST_F (PlateViewFixture, ChangingTheBandOrDestroyingTheViewEndsTheDrag)
{
    HostRecorder recorder (processor);
    view->linkPlates = true;
    Mouse mouse { *view };
    mouse.down (centreOf (PlateHandle::Driver));
    mouse.drag (at (0.4f, 0.4f));
    // An index outside the four bands is rejected: the drag goes on and the band stays 0.
    view->setBand (7); // ignored
    EXPECT_TRUE (view->isDragging());
    EXPECT_EQ (view->band(), 0);

    // A real band change ends the drag and closes the gestures on all four linked bands.
    view->setBand (2);
    EXPECT_FALSE (view->isDragging());
    for (int b = 0; b < 4; ++b)
        for (const char* field : { "DriverX", "DriverY" })
        {
            EXPECT_EQ (recorder.of (bandId (b, field)).begins, 1) << b << field;
            EXPECT_EQ (recorder.of (bandId (b, field)).ends, 1) << b << field;
        }
    // The view now shows band index 2, whose driver the linked drag had moved to 0.4.
    EXPECT_NEAR (view->handlePosition (PlateHandle::Driver).x, 0.4f, 1e-6f); // band 3 was moved along

    recorder.clear();
    view->linkPlates = false;
    // Unlinked, this press opens a gesture only on band3PickR..., the band now shown.
    mouse.down (centreOf (PlateHandle::PickupRight));
    // Destroying the view while the button is down still closes the open gestures.
    view.reset();
    EXPECT_EQ (recorder.of ("band3PickRX").begins, 1);
    EXPECT_EQ (recorder.of ("band3PickRX").ends, 1);
    EXPECT_EQ (recorder.of ("band3PickRY").ends, 1);
}

TEST_F (PlateViewFixture, HandlesAreDrawnAtTheirPositionsInTheirColours)
{
    setPlain (processor, "band1DriverX", 0.2f);
    setPlain (processor, "band1DriverY", 0.8f);
    setPlain (processor, "band1PickRX", 0.7f);
    setPlain (processor, "band1PickRY", 0.25f);
    // Water is given a level here, which the pool's colour check relies on.
    setPlain (processor, "band1Water", 0.6f);
    setPlain (processor, "band1WaterX", 0.6f);
    setPlain (processor, "band1WaterY", 0.75f);
    const auto image = render();
    // The pixel 4-5 px below each centre: inside the 14 px disc, clear of its letter and outline.
    const auto beside = [&image] (juce::Point<float> c) { return image.getPixelAt (juce::roundToInt (c.x), juce::roundToInt (c.y + 4.0f)); };
    EXPECT_EQ (beside (at (0.2f, 0.8f)), plate::driverColour);
    // The left pickup is not set, so it is checked at its default spot.
    EXPECT_EQ (beside (at (0.23f, 0.38f)), plate::pickupColour);
    EXPECT_EQ (beside (at (0.7f, 0.25f)), plate::pickupColour);
    EXPECT_EQ (beside (at (0.6f, 0.75f)), host.look.theme().water);
    // The driver's former spot no longer shows its colour, so the moved handle is not drawn twice.
    EXPECT_NE (beside (at (0.53f, 0.71f)), plate::driverColour); // nothing left where the driver was
}

TEST_F (PlateViewFixture, SloshLineRunsFromThePoolToItsPartner)
{
    struct Case
    {
        float pool, partner;
    };
    // One case has the pool right of its partner and one has it left, so both directions of the
    // line are checked.
    for (const auto& c : { Case { 0.9f, 0.72f }, Case { 0.5f, 0.68f } })
    {
        setPlain (processor, "band1WaterX", c.pool);
        setPlain (processor, "band1Water", 0.0f);
        // A dry and a wet render differ only by what the water draws, so a large difference marks
        // the line.
        const auto dry = render();
        setPlain (processor, "band1Water", 1.0f);
        const auto wet = render();
        // Row 111 lies inside the 3.2 px line along the pool's row (y = 112).
        const auto lineAt = [&] (float x) {
            const int px = juce::roundToInt (78.0f + 400.0f * x);
            // A channel distance above 40 counts as drawn line, not antialiasing noise.
            return channelDistance (wet.getPixelAt (px, 111), dry.getPixelAt (px, 111)) > 40;
        };
        // Probes 6 px (0.015 of 400) either side of the partner, for example pool 0.9 and partner
        // 0.72 test x 0.735, which is on the line, and x 0.705, which is past its end.
        const float towardsPool = c.pool > c.partner ? 0.015f : -0.015f;
        EXPECT_TRUE (lineAt (c.partner + towardsPool)) << c.pool;
        EXPECT_FALSE (lineAt (c.partner - towardsPool)) << c.pool;
    }
}

TEST_F (PlateViewFixture, StiffPlatesAreStraightAndLimpOnesRipple)
{
    // Measures the widest horizontal reach of any cubic control point from the start of its
    // subpath, so a perfectly straight vertical grain measures 0.
    const auto grainBendsOf = [] (const juce::Path& grain) {
        float largest = 0.0f;
        float startX = 0.0f;
        for (juce::Path::Iterator i (grain); i.next();)
        {
            if (i.elementType == juce::Path::Iterator::startNewSubPath)
                startX = i.x1;
            else if (i.elementType == juce::Path::Iterator::cubicTo)
                largest = std::max ({ largest, std::abs (i.x1 - startX), std::abs (i.x2 - startX), std::abs (i.x3 - startX) });
        }
        return largest;
    };
    // The outline's area: the plate inset by 0.016 x 200 = 3.2 px, which is also the ripple's amplitude.
    const juce::Rectangle<float> area (81.2f, 15.2f, 393.6f, 193.6f);

    setPlain (processor, "band1Stiffness", 1.0f);
    // A render builds the cached outline and grain that the next line reads.
    render();
    const juce::Path stiff = view->cachedOutline();
    const auto stiffBounds = stiff.getBounds();
    EXPECT_NEAR (stiffBounds.getX(), area.getX(), 1e-3f);
    EXPECT_NEAR (stiffBounds.getY(), area.getY(), 1e-3f);
    EXPECT_NEAR (stiffBounds.getRight(), area.getRight(), 1e-3f);
    EXPECT_NEAR (stiffBounds.getBottom(), area.getBottom(), 1e-3f);
    EXPECT_EQ (grainBendsOf (view->cachedGrain()), 0.0f);

    setPlain (processor, "band1Stiffness", 0.0f);
    render();
    const juce::Path limp = view->cachedOutline();
    EXPECT_FALSE (limp == stiff);
    // The ripple pushes the limp outline out by its 3.2 px amplitude above the top and past the
    // right edge.
    EXPECT_NEAR (area.getY() - limp.getBounds().getY(), 3.2f, 0.05f);
    EXPECT_NEAR (limp.getBounds().getRight() - area.getRight(), 3.2f, 0.05f);
    EXPECT_NEAR (grainBendsOf (view->cachedGrain()), 2.5f, 0.01f);
}

TEST_F (PlateViewFixture, TextureIsStablePerBandAndTheCacheRebuildsOnlyForItsKey)
{
    // Returns -1 for images of different sizes, which fails both the zero and the more-than-10000
    // checks.
    const auto differingPixels = [] (const juce::Image& a, const juce::Image& b) {
        if (a.getBounds() != b.getBounds())
            return -1;
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    const auto steelFrame = render();
    const int builds = view->cacheBuilds();
    const juce::Image lowTexture = view->cachedTexture().createCopy();
    // The texture is 800 x 400, twice the plate's pixel size.
    EXPECT_EQ (lowTexture.getWidth(), 800);
    EXPECT_EQ (lowTexture.getHeight(), 400);

    // Frames, moved handles, water, orbit and decay all draw from the cache.
    setPlain (processor, "band1DriverX", 0.3f);
    setPlain (processor, "band1Water", 0.5f);
    setPlain (processor, "band1Orbit", 0.5f);
    setPlain (processor, "decay", 9.0f);
    view->tick();
    render();
    // None of these changes rebuilds anything.
    EXPECT_EQ (view->cacheBuilds(), builds);

    view->setBand (1); // same settings, another seed
    render();
    // The same settings on another band give a new seed, so the texture is rebuilt and differs.
    EXPECT_EQ (view->cacheBuilds(), builds + 1);
    EXPECT_GT (differingPixels (view->cachedTexture(), lowTexture), 10000);
    view->setBand (0);
    render();
    // Returning to band 0 reproduces its texture pixel for pixel, so the seed depends only on the
    // band.
    EXPECT_EQ (differingPixels (view->cachedTexture(), lowTexture), 0);

    setPlain (processor, "band1Stiffness", 0.2f); // new outline and grain, the same patina
    render();
    // Builds so far: band 1 (+1), band 0 (+2), stiffness (+3); the texture still matches, so
    // stiffness does not change it.
    EXPECT_EQ (view->cacheBuilds(), builds + 3);
    EXPECT_EQ (differingPixels (view->cachedTexture(), lowTexture), 0);

    setPlain (processor, "band1Material", 4.0f); // Copper
    const auto copperFrame = render();
    EXPECT_EQ (view->cacheBuilds(), builds + 4);
    EXPECT_GT (differingPixels (view->cachedTexture(), lowTexture), 10000);
    // Pixel (120, 60) lies inside the plate (x 78 to 478, y 12 to 212): steel is nearly grey
    // there, and copper has a red cast.
    const auto steel = steelFrame.getPixelAt (120, 60);
    const auto copper = copperFrame.getPixelAt (120, 60);
    EXPECT_LT (std::abs (steel.getRed() - steel.getBlue()), 25);
    EXPECT_GT (copper.getRed() - copper.getBlue(), 60);
}

TEST_F (PlateViewFixture, TimerSmoothsTheSloshAndFollowsTheOrbit)
{
    OnDesktop shown (host); // the timer only animates a view on screen
    setPlain (processor, "band1Water", 0.5f);
    setPlain (processor, "band1Orbit", 0.5f);
    float position = 1.0f, depth = 1.0f, phase = 1.25f;
    view->setSloshSource ([&] (float& p, float& d) { p = position; d = depth; });
    view->setOrbitSource ([&] { return phase; });
    // The orbit source is read as soon as it is set, before any tick.
    EXPECT_FLOAT_EQ (view->motion().orbitPhase, 1.25f); // read at once

    view->tick();
    // Each tick moves the slosh 0.35 of the way to its source: from 0.5 towards 1 that is 0.675,
    // and depth goes from 0.75 towards 1.
    EXPECT_NEAR (view->motion().sloshPosition, 0.5f + 0.35f * 0.5f, 1e-6f);
    EXPECT_NEAR (view->motion().sloshDepth, 0.75f + 0.35f * 0.25f, 1e-6f);
    // One tick advances the slow phase by 0.012 and the fast phase by 0.35.
    EXPECT_NEAR (view->motion().slowPhase, 0.012f, 1e-6f);
    EXPECT_NEAR (view->motion().fastPhase, 0.35f, 1e-6f);

    setPlain (processor, "band1Stiffness", 0.4f); // a stiffness change flashes the highlight
    // A stiffness change sets the flash at once, without waiting for a tick.
    EXPECT_FLOAT_EQ (view->motion().stiffnessFlash, 1.0f);
    phase = 2.5f;
    view->tick();
    EXPECT_FLOAT_EQ (view->motion().orbitPhase, 2.5f);
    // A tick decays the flash from 1 to 0.88.
    EXPECT_NEAR (view->motion().stiffnessFlash, 0.88f, 1e-6f);

    // Without water and orbit the motion values stay where they were.
    setPlain (processor, "band1Water", 0.0f);
    setPlain (processor, "band1Orbit", 0.0f);
    const float before = view->motion().sloshPosition;
    phase = 0.1f;
    view->tick();
    EXPECT_EQ (view->motion().sloshPosition, before);
    // With orbit at 0 the phase is no longer read, so the source's 0.1 is ignored.
    EXPECT_FLOAT_EQ (view->motion().orbitPhase, 2.5f);

    // The editor's sources read the published motion values.
    processor.publishedMotion().orbitPhase.store (0.75f);
    // Connects the view's sources to the processor's published atomics, which the next tick-free
    // read already reflects.
    followPublishedMotion (*view, processor.publishedMotion());
    EXPECT_FLOAT_EQ (view->motion().orbitPhase, 0.75f);
}

// The highlight travels on every tick, but mostly by less than a pixel level: a tick repaints only
// when the picture would change by half a level or more, or when the water or the pickups moved. A
// skipped tick's picture is the last painted one to within a level.
TEST_F (PlateViewFixture, TicksRepaintOnlyWhenThePictureWouldChange)
{
    OnDesktop shown (host);

    // A whole turn of the slow phase, painted only when a tick asks for it, as a window would.
    const int ticks = 540;
    render();
    for (int tick = 0; tick < ticks; ++tick)
    {
        const int before = view->changedTicks();
        view->tick();
        // Renders only when the tick counted itself as changed, as a window repaints only what was
        // asked.
        if (view->changedTicks() != before)
            render();
    }
    EXPECT_GT (view->changedTicks(), 5) << "the highlight travels";
    // Fewer than 135 of 540 ticks, a quarter, may call for a repaint.
    EXPECT_LT (view->changedTicks(), ticks / 4) << "most ticks move it by less than a level";

    // Another turn, looking at the skipped ticks too: each is the last paint to within a level.
    auto lastShown = render();
    for (int tick = 0; tick < ticks; ++tick)
    {
        const int before = view->changedTicks();
        view->tick();
        // Every ninth tick is rendered even when skipped, so skipped ticks get checked against the
        // last shown picture.
        if (view->changedTicks() != before || tick % 9 == 0)
        {
            const auto now = render();
            if (view->changedTicks() == before)
            {
                // A skipped tick may differ from the last paint by at most one level per channel.
                ASSERT_LE (largestChannelDistance (now, lastShown), 1) << "tick " << tick << " skipped a visible change";
            }
            lastShown = now;
        }
    }

    // Moving water repaints at every tick it moves.
    setPlain (processor, "band1Water", 0.5f);
    float position = 0.0f;
    view->setSloshSource ([&] (float& p, float& d) { p = position; d = 0.5f; });
    for (int tick = 0; tick < 20; ++tick)
    {
        // Alternating between 0.2 and 0.8 makes the water move on every tick.
        position = tick % 2 == 0 ? 0.2f : 0.8f;
        const int before = view->changedTicks();
        // Rendering before the tick lets the view's new motion start from a painted state.
        render(); // paints, as the window would
        view->tick();
        EXPECT_EQ (view->changedTicks(), before + 1) << "tick " << tick;
    }
}

// Moving water and orbiting pickups repaint a few units around the blob and the dots, where they were
// and where they go, and no more: the picture the view keeps through such repaints is, tick after
// tick, the one it would draw afresh.
TEST_F (PlateViewFixture, WaterAndOrbitRepaintJustAroundThemselves)
{
    OnDesktop shown (host);
    setPlain (processor, "band1Water", 0.8f);
    setPlain (processor, "band1Orbit", 0.7f);
    float position = 0.5f, depth = 0.5f, phase = 0.0f;
    view->setSloshSource ([&] (float& p, float& d) { p = position; d = depth; });
    view->setOrbitSource ([&] { return phase; });
    // The view takes ownership of this picture, which records the rectangles the view asks to
    // repaint; the pointer stays valid until it is removed at the end.
    auto* kept = new KeptPicture (*view);
    view->setCachedComponentImage (kept);
    render();

    const auto background = host.look.theme().background;
    const float plateArea = view->plateBounds().w * view->plateBounds().h;
    int small = 0, whole = 0;
    for (int tick = 0; tick < 90; ++tick)
    {
        // Position, depth and phase all change on every tick, so each tick must ask for some
        // repaint.
        position = 0.5f + 0.45f * std::sin (0.7f * static_cast<float> (tick));
        depth = 0.5f + 0.4f * std::cos (0.4f * static_cast<float> (tick));
        phase = 0.3f * static_cast<float> (tick);
        kept->asked.clear();
        view->tick();
        ASSERT_FALSE (kept->asked.isEmpty()) << "tick " << tick << ": the water and the dots moved";
        float area = 0.0f;
        for (const auto& r : kept->asked)
            area += static_cast<float> (r.getWidth() * r.getHeight());
        (area < 0.05f * plateArea ? small : whole) += 1;

        const auto shownNow = render();
        // A fresh picture drawn from scratch, to compare against what the partial repaints left on
        // screen.
        juce::Image fresh (juce::Image::ARGB, host.getWidth(), host.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (fresh);
            g.fillAll (background);
            view->paintEntireComponent (g, true);
        }
        // Piecemeal repaints must match a full redraw to within two levels.
        ASSERT_LE (largestChannelDistance (shownNow, fresh), 2) << "tick " << tick;
    }
    EXPECT_GT (small, 60) << "most ticks move only the water and the dots";
    EXPECT_GT (whole, 0) << "the highlight travels too";
    // Removes the recording picture before the view is destroyed.
    view->setCachedComponentImage (nullptr);
}

TEST_F (PlateViewFixture, AccessibilityTitleDescriptionAndTooltip)
{
    OnDesktop shown (host);
    auto* handler = view->getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getTitle(), "Plate placement");
    EXPECT_EQ (handler->getDescription(), "Drag the driver, stereo pickup, and water pool handles across the plate");
    EXPECT_EQ (view->getTooltip(), "Place the water pool on the plate - modes that move a lot under the pool bend the most.");
    EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // A click on the plate leaves keyboard focus where it was.
    EXPECT_FALSE (view->getMouseClickGrabsKeyboardFocus());

    // Over a handle the tip names that handle; the pool keeps the view's own text.
    const juce::String water = "Place the water pool on the plate - modes that move a lot under the pool bend the most.";
    const std::pair<PlateHandle, juce::String> handles[] {
        { PlateHandle::Driver, "Driver (D)" },
        { PlateHandle::PickupLeft, "Left pickup (L)" },
        { PlateHandle::PickupRight, "Right pickup (R)" },
        { PlateHandle::Water, water },
    };
    // The tooltip over each handle starts with that handle's name; over the pool it is the view's
    // own text.
    for (const auto& [handle, start] : handles)
        EXPECT_TRUE (view->tooltipAt (centreOf (handle)).startsWith (start)) << view->tooltipAt (centreOf (handle));
    // Near the corner, away from every handle, the tooltip is the view's own text.
    EXPECT_EQ (view->tooltipAt (at (0.05f, 0.05f)), water);
}
