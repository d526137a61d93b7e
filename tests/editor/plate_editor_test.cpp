#include "editor_layout.h"
#include "editor_test_support.h"
#include "loopback_http_server.h"
#include "plate_editor.h"
#include "ui_settings.h"
#include "unique_temporary_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
struct EditorFixture : WindowInPrivateHome
{
    juce::PropertiesFile settings() { return juce::PropertiesFile (uiSettingsOptions ("Quelvane")); }

    static juce::Rectangle<int> toRectangle (const layout::Box& b) { return { b.x, b.y, b.w, b.h }; }

    juce::var stateProperty (const char* name)
    {
        return processor->windowSetting (name);
    }
};
} // namespace

TEST_F (EditorFixture, OpensAtTheRestoredZoom)
{
    EXPECT_EQ (open()->getBounds(), juce::Rectangle<int> (0, 0, 1000, 782)); // first ever open

    // A saved zoom opens as it was where it fits the screen, and as large as the screen allows where not.
    const auto area = open()->usableScreenArea();
    ASSERT_FALSE (area.isEmpty());
    const double fitting = layout::largestFittingZoom (area.getWidth(), area.getHeight());
    for (const double saved : { 0.85, 1.5, 2.0 })
    {
        settings().setValue ("zoom", saved);
        processor = std::make_unique<QuelvaneProcessor>();
        const auto size = open()->getBounds();
        EXPECT_EQ (size.getWidth(), layout::sizeForZoom (std::min (saved, fitting)).w) << saved;
        EXPECT_EQ (size.getHeight(), layout::sizeForZoom (std::min (saved, fitting)).h) << saved;
        EXPECT_LE (size.getHeight() + layout::windowChromeHeight, std::max (area.getHeight(), 547 + layout::windowChromeHeight)) << saved;
    }
    EXPECT_EQ (layout::sizeForZoom (1.5).h, 1173);

    processor->storeWindowSetting ("editorZoom", 0.5); // below the smallest
    const auto editor = open();
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 547);
    EXPECT_DOUBLE_EQ (static_cast<double> (stateProperty ("editorZoom")), 0.7);
}

TEST (EditorLayout, ZoomRestoreAndSizes)
{
    struct Case
    {
        double state, settings, zoom;
    };
    const Case cases[] { { 0.0, 0.0, 1.0 }, { 0.0, 1.5, 1.5 }, { 0.5, 1.5, 0.7 }, { 3.0, 0.0, 2.0 }, { -1.0, -2.0, 1.0 }, { std::nan (""), 1.25, 1.25 }, { 1.1, 1.5, 1.1 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (layout::restoredZoom (c.state, c.settings), c.zoom) << c.state << " " << c.settings;
    // Which zooms fit a screen's free area, title bar included, and the largest that does.
    struct Screen
    {
        int w, h;
        double largest;
        std::array<bool, 6> fits; // 70% to 200%
    };
    const Screen screens[] {
        { 1600, 1200, 1152.0 / 782.0, { true, true, true, true, false, false } },
        { 1920, 1080, 1032.0 / 782.0, { true, true, true, true, false, false } },
        { 3840, 2160, 2.0, { true, true, true, true, true, true } },
        { 800, 600, 552.0 / 782.0, { true, false, false, false, false, false } },
        { 640, 480, 0.7, { false, false, false, false, false, false } }, // nothing fits: the smallest
    };
    for (const auto& screen : screens)
    {
        EXPECT_DOUBLE_EQ (layout::largestFittingZoom (screen.w, screen.h), screen.largest) << screen.w << "x" << screen.h;
        for (size_t i = 0; i < layout::menuZooms.size(); ++i)
            EXPECT_EQ (layout::zoomFits (layout::menuZooms[i], screen.w, screen.h), screen.fits[i]) << screen.w << "x" << screen.h << " " << layout::menuZooms[i];
        const auto size = layout::sizeForZoom (layout::largestFittingZoom (screen.w, screen.h));
        if (screen.largest > 0.7)
        {
            EXPECT_TRUE (size.w <= screen.w && size.h + layout::windowChromeHeight <= screen.h) << screen.w << "x" << screen.h;
        }
    }

    EXPECT_EQ (layout::sizeForZoom (1.25).w, 1250);
    EXPECT_EQ (layout::sizeForZoom (1.25).h, 978);
    EXPECT_EQ (layout::sizeForZoom (1.5).h, 1173);
    EXPECT_EQ (layout::divider (0).x, 222);
    EXPECT_EQ (layout::divider (1).x, 464);
    EXPECT_EQ (layout::divider (2).x, 706);
    EXPECT_EQ (layout::focusKnob (5), (layout::Box { 852, 300, 128, 72 }));
    EXPECT_EQ (layout::globalKnob (7), (layout::Box { 762, 502, 106, 80 }));
    EXPECT_EQ (layout::globalKnob (8), (layout::Box { 868, 502, 112, 80 }));
}

TEST_F (EditorFixture, ResizingKeepsTheRatioAndWritesTheInstanceZoom)
{
    const auto editor = open();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    for (const int wanted : { 1234, 300, 5000 })
    {
        juce::Rectangle<int> bounds (0, 0, wanted, 500);
        constrainer->checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);
        editor->setSize (bounds.getWidth(), bounds.getHeight());
        EXPECT_GE (editor->getWidth(), 700);
        EXPECT_LE (editor->getWidth(), 2000);
        EXPECT_NEAR (editor->getWidth() / static_cast<double> (editor->getHeight()), 1000.0 / 782.0, 0.003);
        EXPECT_DOUBLE_EQ (static_cast<double> (stateProperty ("editorZoom")), editor->getWidth() / 1000.0);
    }
}

// A zoom whose window would not fit this screen is greyed, so the window can't be made larger than it.
TEST_F (EditorFixture, ZoomsLargerThanTheScreenAreGreyed)
{
    auto editor = open();
    const auto area = editor->usableScreenArea();
    ASSERT_FALSE (area.isEmpty());
    const auto menu = editor->zoomMenu();
    int zooms = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const int index = item.itemID - 0x5A00;
        if (index < 0 || index >= static_cast<int> (layout::menuZooms.size()))
            continue;
        ++zooms;
        const double z = layout::menuZooms[static_cast<size_t> (index)];
        EXPECT_EQ (item.isEnabled, layout::zoomFits (z, area.getWidth(), area.getHeight())) << item.text;
        EXPECT_EQ (item.isTicked, index == 2) << item.text; // 100%
    }
    EXPECT_EQ (zooms, 6);
    ASSERT_LT (area.getHeight(), 1564 + layout::windowChromeHeight) << "the test needs a screen smaller than 200%";
}

TEST_F (EditorFixture, MenuZoomAndSkinWriteWhereTheyLive)
{
    auto editor = open();
    editor->menuItemChosen (0x5A03); // "125%"
    EXPECT_EQ (editor->getWidth(), 1250);
    EXPECT_EQ (editor->getHeight(), 978);
    EXPECT_DOUBLE_EQ (settings().getDoubleValue ("zoom"), 1.25); // at once, not on close
    EXPECT_DOUBLE_EQ (static_cast<double> (stateProperty ("editorZoom")), 1.25);

    // A skin chosen here is used by a new instance that has none of its own...
    editor->menuItemChosen (0x5400 + 4); // Nightwire
    EXPECT_EQ (editor->theme().id, "nightwire");
    EXPECT_EQ (stateProperty ("theme").toString(), "nightwire");
    EXPECT_EQ (settings().getValue ("theme"), "nightwire");
    editor.reset();

    QuelvaneProcessor fresh;
    {
        PlateEditor other (fresh);
        EXPECT_EQ (other.theme().id, "nightwire");
        EXPECT_DOUBLE_EQ (other.zoom(), 1.25);
    }
    // ...while one whose state holds another keeps it.
    QuelvaneProcessor own;
    own.storeWindowSetting ("theme", "brasswork");
    PlateEditor third (own);
    EXPECT_EQ (third.theme().id, "brasswork");

    // Dismissed menus do nothing.
    third.menuItemChosen (0);
    EXPECT_EQ (third.theme().id, "brasswork");
}

TEST_F (EditorFixture, DefaultSkinIsBrushedSteelAndReachesEveryKnobCaption)
{
    auto editor = open();
    EXPECT_EQ (editor->theme().id, "vexoSteel");
    EXPECT_EQ (stateProperty ("theme").toString(), "vexoSteel"); // the state carries the theme in use
    editor->menuItemChosen (0x5400 + 2); // Neon Grid
    const auto& neon = vexo_ui::themeById ("neonGrid86");
    EXPECT_EQ (editor->globalKnob (0).caption.findColour (juce::Label::textColourId), neon.textStrong);
    EXPECT_EQ (editor->focusKnob (0).caption.findColour (juce::Label::textColourId), neon.textStrong);
    EXPECT_EQ (editor->globalKnob (0).caption.getFont().getTypefacePtr()->getName(), "Orbitron");
}

TEST_F (EditorFixture, RightClickTakesTheMenuExceptInTextFields)
{
    auto editor = open();
    const OnDesktop shown (*editor);
    ContextMenuCatcher* catcher = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* c = dynamic_cast<ContextMenuCatcher*> (child))
            catcher = c;
    ASSERT_NE (catcher, nullptr);
    EXPECT_EQ (catcher->getBounds(), editor->getLocalBounds());

    const auto knobCentre = editor->getLocalArea (&editor->contentComponent(), editor->globalKnob (6).getBounds()).getCentre();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::rightButtonModifier;
    EXPECT_TRUE (catcher->hitTest (knobCentre.x, knobCentre.y));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
    EXPECT_FALSE (catcher->hitTest (knobCentre.x, knobCentre.y)); // ordinary clicks pass through

    // Inside an open text field the field keeps its own menu.
    auto& divider = editor->divider (1);
    divider.valueLabel.showEditor();
    ASSERT_NE (divider.valueLabel.getCurrentTextEditor(), nullptr);
    const auto fieldCentre = editor->getLocalArea (divider.valueLabel.getCurrentTextEditor(),
                                                   divider.valueLabel.getCurrentTextEditor()->getLocalBounds())
                                 .getCentre();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::rightButtonModifier;
    EXPECT_FALSE (catcher->hitTest (fieldCentre.x, fieldCentre.y));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

TEST_F (EditorFixture, UpdateButtonWaitsForTheRunningCheck)
{
    using Route = LoopbackHttpServer::Route;
    LoopbackHttpServer server ({ { "/latest.json", Route (200, R"({"latest": "9.0.0"})").stalling (Route::Stall::untilReleased) } });
    ASSERT_TRUE (server.isListening());
    processor = std::make_unique<QuelvaneProcessor> (server.url ("/latest.json"));
    auto editor = open();
    auto& button = editor->updateCheckButton();
    editor->runTimerOnce();
    EXPECT_TRUE (button.isEnabled());
    EXPECT_EQ (editor->updateStatus().getText(), "");

    button.triggerClick();
    runMessagesFor (30);
    ASSERT_TRUE (server.waitForRequest ("/latest.json", std::chrono::seconds (5)));
    editor->runTimerOnce();
    EXPECT_FALSE (button.isEnabled());
    EXPECT_EQ (editor->updateStatus().getText(), "Checking...");

    server.release();
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    do
    {
        juce::Thread::sleep (5);
        editor->runTimerOnce();
    } while (editor->updateStatus().getText() == "Checking..." && juce::Time::getMillisecondCounter() < deadline);
    EXPECT_TRUE (button.isEnabled());
    EXPECT_EQ (editor->updateStatus().getText(), "Update available: 9.0.0");
    EXPECT_EQ (server.requestsFor ("/latest.json"), 1);
}

TEST_F (EditorFixture, HostProgramChangeReachesThePresetBarUnlessAUserPresetShows)
{
    // A user preset in the store the editor reads: the per-user folder under the test's home.
    vexo_ui::PresetStore store (*processor, "Quelvane", juce::File());
    ASSERT_TRUE (store.presetsDir().isAChildOf (home));
    setPlain (*processor, "mix", 0.6f);
    ASSERT_TRUE (store.saveUserPreset ("Bright Room", false).wasOk());
    setPlain (*processor, "mix", 0.35f);

    auto editor = open();
    juce::ComboBox* combo = nullptr;
    for (auto* child : editor->presets().getChildren())
        if (auto* c = dynamic_cast<juce::ComboBox*> (child))
            combo = c;
    ASSERT_NE (combo, nullptr);

    // No user preset shown: the host's program shows after one tick.
    for (const auto& [program, name] : { std::pair { 7, "Water Bowl" }, std::pair { 15, "Haunted Foundry" } })
    {
        processor->setCurrentProgram (program);
        editor->runTimerOnce();
        EXPECT_EQ (combo->getText(), juce::String (name));
    }

    // The user picks the saved preset in the bar; the host's program change then leaves its name.
    const juce::String saved ("Bright Room");
    combo->setSelectedId (vexo_ui::PresetBar::firstUserId, juce::sendNotificationSync);
    ASSERT_EQ (combo->getText(), saved);
    EXPECT_NEAR (plainValue (*processor, "mix"), 0.6f, 1e-6f); // it was loaded
    processor->setCurrentProgram (7);
    editor->runTimerOnce();
    EXPECT_EQ (processor->getCurrentProgram(), 7);
    EXPECT_EQ (combo->getText(), saved);
    EXPECT_EQ (editor->presets().getCurrentUserPreset(), saved);
}

TEST_F (EditorFixture, LinkedGeometryMovesTheOtherPlatesAndNothingElse)
{
    auto editor = open();
    editor->focusBand (1);
    EXPECT_EQ (editor->plateTitle().getText(), "PLATE - LO-MID");

    HostRecorder recorder (*processor);
    editor->linkSwitch().setToggleState (true, juce::sendNotificationSync);
    editor->focusKnob (0).slider.setValue (0.8, juce::sendNotificationSync);
    for (const char* id : { "band1Size", "band2Size", "band3Size", "band4Size" })
        EXPECT_NEAR (plainValue (*processor, id), 0.8f, 1e-6f) << id;
    for (const char* id : { "band1Size", "band3Size", "band4Size" })
    {
        EXPECT_EQ (recorder.of (id).begins, 1) << id;
        EXPECT_EQ (recorder.of (id).ends, 1) << id;
    }
    for (const char* field : { "Water", "Orbit", "Whoop", "Drift", "Level", "Decay", "Material", "Stiffness", "Shape" })
        EXPECT_EQ (recorder.of (juce::String ("band1") + field).changes, 0) << field;

    // Automation of the focused band's Size moves the others too; another band's moves only it.
    setPlain (*processor, "band2Size", 0.3f);
    runMessagesFor (30);
    EXPECT_NEAR (plainValue (*processor, "band4Size"), 0.3f, 1e-6f);
    setPlain (*processor, "band3Size", 0.6f);
    runMessagesFor (30);
    EXPECT_NEAR (plainValue (*processor, "band1Size"), 0.3f, 1e-6f);

    // Unlinked, one band only.
    editor->linkSwitch().setToggleState (false, juce::sendNotificationSync);
    editor->focusKnob (0).slider.setValue (0.9, juce::sendNotificationSync);
    EXPECT_NEAR (plainValue (*processor, "band2Size"), 0.9f, 1e-6f);
    EXPECT_NEAR (plainValue (*processor, "band1Size"), 0.3f, 1e-6f);
}

TEST_F (EditorFixture, PlateCountMovesFocusHidesDividersAndTheRangeTexts)
{
    auto editor = open();
    editor->focusBand (3);
    setPlain (*processor, "plates", 1.0f); // two plates, from the host
    runMessagesFor (30);
    EXPECT_EQ (editor->activePlates(), 2);
    EXPECT_EQ (editor->focusedBandIndex(), 1);
    EXPECT_EQ (editor->plateTitle().getText(), "PLATE - LO-MID");
    EXPECT_TRUE (editor->divider (0).isVisible());
    EXPECT_FALSE (editor->divider (1).isVisible());
    EXPECT_FALSE (editor->divider (2).isVisible());
    editor->focusBand (3); // an inactive plate: nothing happens
    EXPECT_EQ (editor->focusedBandIndex(), 1);
    EXPECT_EQ (editor->thumbnail (0).rangeText(), "20 Hz-250 Hz");
    EXPECT_EQ (editor->thumbnail (1).rangeText(), "250 Hz-20 kHz");
    EXPECT_EQ (editor->thumbnail (2).rangeText(), "");

    setPlain (*processor, "plates", 0.0f);
    runMessagesFor (30);
    EXPECT_EQ (editor->thumbnail (0).rangeText(), "20 Hz-20 kHz");
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE (editor->divider (k).isVisible());
}

// Opening must show what switching shows: a window opened on fewer plates has no divider for a
// boundary that does not exist, neither drawn nor taking a drag.
TEST_F (EditorFixture, OpeningWithFewerPlatesShowsOnlyTheirDividers)
{
    for (int plates = 1; plates <= 4; ++plates)
    {
        setPlain (*processor, "plates", static_cast<float> (plates - 1));
        auto editor = open();
        editor->setVisible (true); // an invisible component finds nothing under a point
        for (int k = 0; k < 3; ++k)
        {
            const bool exists = plates > k + 1;
            auto& divider = editor->divider (k);
            EXPECT_EQ (divider.isVisible(), exists) << plates << " plates, divider " << k + 1;
            const auto centre = editor->getLocalArea (&divider, divider.getLocalBounds()).getCentre();
            auto* under = editor->getComponentAt (centre);
            const bool reachesDivider = under == &divider || (under != nullptr && divider.isParentOf (under));
            EXPECT_EQ (reachesDivider, exists) << plates << " plates, divider " << k + 1;
        }
    }
}

TEST_F (EditorFixture, ApplyMetalCopiesToAllFourAndReopeningResetsFocusAndLink)
{
    auto editor = open();
    setPlain (*processor, "plates", 1.0f);
    runMessagesFor (30);
    editor->focusBand (1);
    auto* copper = processor->parameterTree().getParameter ("band2Material");
    copper->setValueNotifyingHost (copper->convertTo0to1 (4.0f)); // "Copper"
    HostRecorder recorder (*processor);
    editor->applyMetal().triggerClick();
    runMessagesFor (30);
    for (const char* id : { "band1Material", "band2Material", "band3Material", "band4Material" })
        EXPECT_FLOAT_EQ (plainValue (*processor, id), 4.0f) << id;
    EXPECT_EQ (recorder.of ("band4Material").begins, 1);
    EXPECT_EQ (recorder.of ("band4Material").ends, 1);

    editor->linkSwitch().setToggleState (true, juce::sendNotificationSync);
    editor.reset();
    setPlain (*processor, "plates", 3.0f);
    editor = open();
    EXPECT_EQ (editor->focusedBandIndex(), 0);
    EXPECT_FALSE (editor->linkSwitch().getToggleState());
}

TEST_F (EditorFixture, LinkBarJoinsTheActiveThumbnailsOnly)
{
    setPlain (*processor, "plates", 2.0f); // three plates
    auto editor = open();
    editor->linkSwitch().setToggleState (true, juce::sendNotificationSync);
    const auto image = renderComponent (*editor, juce::Colours::black);
    const auto& t = editor->theme();
    const auto bar = t.surface.overlaidWith (t.accent.withAlpha (static_cast<juce::uint8> (0xa6)));
    EXPECT_LE (channelDistance (image.getPixelAt (450, 74), bar), 2); // between plates 1 and 3
    EXPECT_GT (channelDistance (image.getPixelAt (700, 74), bar), 20); // past plate 3's centre
    EXPECT_LE (channelDistance (image.getPixelAt (621, 76), bar), 2); // plate 3's stub
    // In the window as drawn, not behind the link toggle or the plate-count buttons.
    for (const int x : { 160, 200, 240, 270, 300, 330, 360, 390 })
        EXPECT_LE (channelDistance (image.getPixelAt (x, 75), bar), 2) << x;
}

TEST_F (EditorFixture, StateKeepsZoomAndSkinThroughAFreshInstance)
{
    {
        auto editor = open();
        editor->menuItemChosen (0x5A03); // 125%, which the test screen holds
        editor->menuItemChosen (0x5400 + 5); // Brasswork
    }
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    home.getChildFile (".config").deleteRecursively(); // no user settings to fall back on
    QuelvaneProcessor restored;
    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    PlateEditor editor (restored);
    EXPECT_EQ (editor.getWidth(), 1250);
    EXPECT_EQ (editor.theme().id, "brasswork");
}

// The about box points up at "?" from below, covering neither it nor the preset bar, at every zoom,
// ends where its text ends, and may still be open when the window closes.
TEST_F (EditorFixture, AboutBoxPointsAtHelpAndEndsWithItsText)
{
    for (const double z : { 0.7, 1.0, 2.0 })
    {
        auto editor = open();
        const auto size = layout::sizeForZoom (z);
        editor->setSize (size.w, size.h);
        editor->showAboutBox();
        auto* box = editor->aboutBox();
        ASSERT_NE (box, nullptr);
        const auto help = toRectangle (layout::helpButton), bar = toRectangle (layout::presetBar);
        const auto boxArea = box->getBounds(); // in layout units, as everything in the content
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, layout::width, layout::height).contains (boxArea)) << z;
        EXPECT_FALSE (boxArea.reduced (layout::aboutArrow).intersects (help)) << z;
        EXPECT_FALSE (boxArea.reduced (layout::aboutArrow).intersects (bar)) << z;

        const auto image = renderComponent (*editor, juce::Colours::black);
        const auto& t = editor->theme();
        const auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * z), juce::roundToInt (y * z)); };
        // Below "?" the arrow runs from the button down into the box's body; beside it, the header.
        const float tipX = static_cast<float> (help.getCentreX());
        float bodyTop = static_cast<float> (help.getBottom()) + 1.0f;
        while (bodyTop < 60.0f && channelDistance (at (tipX - 14.0f, bodyTop), t.header) <= 8)
            bodyTop += 1.0f;
        EXPECT_GE (bodyTop - static_cast<float> (help.getBottom()), 4.0f) << "no arrow at zoom " << z;
        for (float y = static_cast<float> (help.getBottom()) + 3.0f; y < bodyTop; y += 1.0f) // past the tip's outline
            EXPECT_LE (channelDistance (at (tipX, y), t.surface), 8) << "the arrow at " << y << ", zoom " << z;

        // The lowest ink inside the box is the web address, a margin above the box's foot.
        const auto inside = boxArea.reduced (layout::aboutArrow + 2).toFloat();
        int lowestInk = 0;
        for (float y = inside.getY(); y < inside.getBottom(); y += 1.0f)
            for (float x = inside.getX(); x < inside.getRight(); x += 1.0f)
                if (channelDistance (at (x, y), t.surface) > 60)
                    lowestInk = static_cast<int> (y);
        EXPECT_GT (lowestInk, boxArea.getBottom() - 40) << "an empty band at the foot, at zoom " << z;
        // Closing the window with the box open is fine.
    }
}

// No value text is cut or squeezed in any skin: every knob's box holds the texts of both ends of its
// range whole, and the knobs of a row show their values in one size.
TEST_F (EditorFixture, EveryValueTextFitsWholeAndARowSharesOneSize)
{
    for (const auto& theme : vexo_ui::builtInThemes())
    {
        processor->storeWindowSetting ("theme", theme.id);
        auto editor = open();
        std::map<std::pair<juce::Component*, bool>, std::set<float>> rowHeights;
        int knobs = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
            if (auto* knob = dynamic_cast<Knob*> (&c))
            {
                ++knobs;
                juce::Label* box = nullptr;
                for (auto* child : knob->slider.getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (child))
                        box = label;
                ASSERT_NE (box, nullptr);
                EXPECT_FLOAT_EQ (box->getMinimumHorizontalScale(), 1.0f);
                const auto room = static_cast<float> (box->getWidth() - box->getBorderSize().getLeftAndRight());
                for (const double value : { knob->slider.getMinimum(), knob->slider.getMaximum() })
                {
                    const auto text = knob->slider.getTextFromValue (value);
                    EXPECT_LE (box->getFont().getStringWidthFloat (text), room) << theme.id << ": " << text;
                }
                rowHeights[{ knob->getParentComponent(), knob->getY() >= layout::globalKnob (0).y }].insert (box->getFont().getHeight());
                return;
            }
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*editor);
        EXPECT_EQ (knobs, 22) << theme.id;
        for (const auto& [row, heights] : rowHeights)
            EXPECT_EQ (heights.size(), 1u) << theme.id;
    }
}

// An open window on a silent processor draws nothing after it first appeared but the plate's slowly
// travelling highlight: each component repaints only what changed, and over a second of the display
// clock nothing else does. Then a moving input meter is all that draws besides.
TEST_F (WindowInPrivateHome, ASilentWindowDrawsOnlyWhatMoves)
{
    // Notes every paint that reaches outside the areas allowed to change (the clip is a list of
    // rectangles; its bounds would join two far-apart ones). Heard over the children: opaque ones
    // spare the host's own paint, but every paint of the window ends here with its whole clip.
    struct CountingHost : juce::Component
    {
        juce::RectangleList<int> forbidden;
        int paints = 0, wholePaints = 0;
        juce::Rectangle<int> strayed;
        void paintOverChildren (juce::Graphics& g) override
        {
            ++paints;
            if (g.getClipBounds() == getLocalBounds())
            {
                ++wholePaints;
                return;
            }
            for (const auto& r : forbidden)
                if (g.clipRegionIntersects (r))
                    strayed = strayed.getUnion (r);
        }
        void allow (std::initializer_list<layout::Box> boxes)
        {
            forbidden = juce::RectangleList<int> (getLocalBounds());
            for (const auto& b : boxes)
                forbidden.subtract (juce::Rectangle<int> (b.x, b.y, b.w, b.h));
            paints = 0;
            strayed = {};
        }
    };

    auto editor = open();
    CountingHost host;
    host.setSize (editor->getWidth(), editor->getHeight());
    host.addAndMakeVisible (*editor);
    OnDesktop shown (host);
    juce::Desktop::setMousePosition ({ 1900, 1060 }); // away from the window: no hover, no tooltip
    runMessagesFor (1000); // first shown, and settled
    ASSERT_GT (host.paints, 0);
    // The X server's expose of the new window draws it whole once more; on a bare X server with no
    // other traffic for the window it can be read seconds late, so one whole paint is allowed, not two.
    const int wholeBefore = host.wholePaints;

    host.allow ({ layout::plateView });
    runMessagesFor (1000);
    EXPECT_TRUE (host.strayed.isEmpty()) << host.strayed.toString();

    host.allow ({ layout::plateView, layout::inputMeter });
    auto& motion = processor->publishedMotion();
    motion.inputRms = 0.5f;
    motion.inputPeak = 0.7f;
    runMessagesFor (300);
    EXPECT_GT (host.paints, 0);
    EXPECT_TRUE (host.strayed.isEmpty()) << host.strayed.toString();
    EXPECT_LE (host.wholePaints - wholeBefore, 1);
}
