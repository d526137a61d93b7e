#include "editor_test_support.h"
#include "plate_geometry.h"
#include "plate_thumbnail.h"

#include <gtest/gtest.h>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
// The editor's row of four 234 x 100 cards.
struct PlateThumbnailFixture : ::testing::Test
{
    QuelvaneProcessor processor;
    ThemedHost host;
    std::unique_ptr<PlateThumbnail> cards[4];
    int clicks[4] {};

    void SetUp() override
    {
        for (int b = 0; b < 4; ++b)
        {
            cards[b] = std::make_unique<PlateThumbnail> (processor.parameterTree(), b);
            cards[b]->onClick = [this, b] { ++clicks[b]; };
            host.hold (*cards[b], { b * 245, 0, 234, 100 });
            cards[b]->refreshColours(); // as the editor does once the tree has its look
        }
    }

    const vexo_ui::ThemeDescriptor& theme() const { return host.look.theme(); }

    juce::Image renderCard (int band) { return renderComponent (*cards[band], theme().background); }

    // The miniature alone on the card's surface, its patina at an opacity, under a veil.
    juce::Image renderMiniature (int band, float textureOpacity, float veil = 0.0f)
    {
        juce::Image image (juce::Image::ARGB, 234, 100, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (theme().background);
        g.setColour (theme().surface);
        g.fillRoundedRectangle (0.0f, 0.0f, 234.0f, 100.0f, 5.0f);
        cards[band]->paintMiniature (g, textureOpacity, veil);
        return image;
    }

    // Columns of a trim bar's track (x 33-126 at y) in the band colour, the centre tick excepted.
    int filledColumns (const juce::Image& image, int y, int band) const
    {
        int n = 0;
        for (int x = 33; x < 126; ++x)
            n += x != 80 && channelDistance (image.getPixelAt (x, y), theme().bandColours[static_cast<size_t> (band)]) <= 8 ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F (PlateThumbnailFixture, TrimBarsFillFromTheirFloors)
{
    struct Case
    {
        const char* id;
        float value;
        int row; // a pixel row through the middle of the bar's track
        int expectedColumns;
    };
    // The track is 93 px long with rounded ends; the tick at its centre (x 80) is not counted.
    const Case cases[] {
        { "band1Decay", 0.2f, 81, 0 }, // clamped to the 0.25 floor: empty
        { "band1Decay", 1.0f, 81, 46 }, // half
        { "band1Decay", 4.0f, 81, 91 }, // full
        { "band1Level", 2.0f, 91, 91 }, // full
        { "band1Level", 0.0f, 91, 0 }, // only the tick
    };
    for (const auto& c : cases)
    {
        setPlain (processor, c.id, c.value);
        const auto image = renderCard (0);
        EXPECT_NEAR (filledColumns (image, c.row, 0), c.expectedColumns, 2) << c.id << " " << c.value;
        EXPECT_GT (channelDistance (image.getPixelAt (80, c.row), theme().surface), 40) << "the tick is drawn";
        setPlain (processor, c.id, 1.0f);
    }
}

TEST_F (PlateThumbnailFixture, OffStateIgnoresClicksAndFocusAndDimsThePatina)
{
    for (int b = 2; b < 4; ++b)
        setPlain (processor, "band" + juce::String (b + 1) + "Material", 4.0f); // copper: the heaviest patina
    host.setVisible (true);
    cards[2]->focused = true;
    cards[2]->setActive (false);
    cards[3]->setActive (false);

    EXPECT_EQ (cards[2]->getTooltip(), "HI-MID plate is off because the active plate count is lower.");
    EXPECT_EQ (cards[3]->getTooltip(), "HIGH plate is off because the active plate count is lower.");
    EXPECT_FALSE (cards[2]->focused);
    EXPECT_FALSE (cards[2]->getWantsKeyboardFocus());
    EXPECT_EQ (host.getComponentAt (2 * 245 + 117, 47), &host); // clicks fall through the card
    EXPECT_EQ (host.getComponentAt (2 * 245 + 215, 28), &host); // and its mute button
    Mouse mouse { *cards[2] };
    mouse.down ({ 117.0f, 47.0f });
    mouse.up ({ 117.0f, 47.0f }, false);
    EXPECT_FALSE (cards[2]->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (clicks[2], 0);

    // The miniature stays, its patina at 35 % and its face veiled; no trim bars, an OFF pill instead.
    const auto off = renderCard (2);
    const auto clean = renderMiniature (2, 0.0f);
    const auto dimmed = renderMiniature (2, 0.35f);
    const auto veiled = renderMiniature (2, 0.35f, PlateThumbnail::offVeil);
    const auto full = renderMiniature (2, 1.0f);
    const auto mini = plate::miniaturePlate (234.0f, 0.5f, 2.0f);
    double patina = 0.0, dimmedPatina = 0.0;
    for (int y = static_cast<int> (mini.y) + 1; y < static_cast<int> (mini.bottom()) - 1; ++y)
        for (int x = static_cast<int> (mini.x) + 1; x < static_cast<int> (mini.right()) - 1; ++x)
        {
            ASSERT_LE (channelDistance (off.getPixelAt (x, y), veiled.getPixelAt (x, y)), 1) << x << ", " << y;
            patina += channelDistance (full.getPixelAt (x, y), clean.getPixelAt (x, y));
            dimmedPatina += channelDistance (dimmed.getPixelAt (x, y), clean.getPixelAt (x, y));
        }
    EXPECT_GT (patina, 5000.0);
    EXPECT_NEAR (dimmedPatina / patina, 0.35, 0.05);
    EXPECT_EQ (filledColumns (off, 81, 2), 0);
    EXPECT_EQ (off.getPixelAt (50, 81), theme().surface);
    EXPECT_EQ (off.getPixelAt (234 - 36, 7), theme().outline.brighter (0.12f));

    // Back on: clicks, focus and the bars return.
    cards[2]->setActive (true);
    EXPECT_TRUE (cards[2]->getWantsKeyboardFocus());
    EXPECT_EQ (host.getComponentAt (2 * 245 + 117, 47), cards[2].get());
    EXPECT_EQ (cards[2]->getTooltip(), "HI-MID plate - click to focus and edit it.");
    EXPECT_GT (filledColumns (renderCard (2), 81, 2), 40);
}

TEST_F (PlateThumbnailFixture, OnlyAPlainClickFocuses)
{
    Mouse mouse { *cards[1] };
    mouse.down ({ 117.0f, 47.0f });
    mouse.drag ({ 160.0f, 60.0f });
    mouse.up ({ 160.0f, 60.0f }, true);
    EXPECT_EQ (clicks[1], 0);
    mouse.down ({ 117.0f, 47.0f });
    mouse.up ({ 117.0f, 47.0f }, false);
    EXPECT_EQ (clicks[1], 1);
    EXPECT_FALSE (cards[1]->hasKeyboardFocus (true)); // the host keeps its keys
    EXPECT_FALSE (cards[1]->getMouseClickGrabsKeyboardFocus());
}

TEST_F (PlateThumbnailFixture, SpaceAndReturnFocusOnlyWithoutModifiers)
{
    struct Case
    {
        juce::KeyPress key;
        bool handled;
    };
    const Case cases[] {
        { juce::KeyPress (juce::KeyPress::spaceKey), true },
        { juce::KeyPress (juce::KeyPress::returnKey), true },
        { juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('a'), false },
    };
    for (const auto& c : cases)
    {
        const int before = clicks[0];
        EXPECT_EQ (cards[0]->keyPressed (c.key), c.handled) << c.key.getTextDescription();
        EXPECT_EQ (clicks[0] - before, c.handled ? 1 : 0) << c.key.getTextDescription();
    }
    cards[0]->onClick = nullptr;
    EXPECT_TRUE (cards[0]->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST_F (PlateThumbnailFixture, DropAndRingsOnlyWithWaterAndOrbit)
{
    const auto pool = plate::handleCentre (plate::miniaturePlate (234.0f, 0.5f, 2.0f), 0.5f, 0.5f);
    const auto pickup = plate::handleCentre (plate::miniaturePlate (234.0f, 0.5f, 2.0f), 0.23f, 0.38f);
    const auto dry = renderCard (0);
    setPlain (processor, "band1Water", 1.0f);
    setPlain (processor, "band1Orbit", 1.0f);
    const auto wet = renderCard (0);
    // Inside the drop's belly; on the ring, 0.18 x 44.46 = 8 px left of the pickup.
    const auto belly = [&] (const juce::Image& i) { return i.getPixelAt (juce::roundToInt (pool.x) - 1, juce::roundToInt (pool.y) + 2); };
    EXPECT_LE (channelDistance (belly (wet), theme().water), 2);
    EXPECT_GT (channelDistance (belly (dry), theme().water), 30);
    const auto ring = [&] (const juce::Image& i) { return i.getPixelAt (juce::roundToInt (pickup.x - 8.0f) - 1, juce::roundToInt (pickup.y)); };
    EXPECT_GT (channelDistance (ring (wet), ring (dry)), 30);
}

TEST_F (PlateThumbnailFixture, ControlsAreBoundToTheBandsParameters)
{
    cards[2]->soloButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "band3Solo"), 1.0f);
    setPlain (processor, "band3Mute", 1.0f);
    EXPECT_TRUE (cards[2]->muteButton.getToggleState());

    cards[2]->materialBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "band3Material"), 4.0f);
    setPlain (processor, "band3Material", 1.0f);
    EXPECT_EQ (cards[2]->materialBox.getText(), "Aluminum");

    // A metal change redraws the miniature from a new cache; other parameters reuse it.
    renderCard (2);
    const int builds = cards[2]->cacheBuilds();
    setPlain (processor, "band3DriverX", 0.2f);
    setPlain (processor, "band3Level", 0.5f);
    renderCard (2);
    EXPECT_EQ (cards[2]->cacheBuilds(), builds);
    setPlain (processor, "band3Material", 5.0f);
    renderCard (2);
    EXPECT_EQ (cards[2]->cacheBuilds(), builds + 1);
}

TEST_F (PlateThumbnailFixture, FocusBorderBandColourAndCaptions)
{
    cards[1]->focused = true;
    const auto image = renderCard (1);
    const auto band = theme().bandColours[1];
    EXPECT_EQ (image.getPixelAt (117, 0), band); // 2 px border in the band colour
    EXPECT_EQ (image.getPixelAt (117, 1), band);
    EXPECT_EQ (image.getPixelAt (9, 11), band); // the swatch
    EXPECT_EQ (renderCard (0).getPixelAt (117, 1), theme().surface); // 1 px outline when not focused

    vexo_ui::ThemeDescriptor other = vexo_ui::neonGrid86();
    host.look.setTheme (other);
    cards[1]->refreshColours();
    EXPECT_EQ (renderCard (1).getPixelAt (9, 11), other.bandColours[1]);
    // The mute red darkened until white reads on it, as a switched-on toggle's accent is.
    EXPECT_EQ (cards[1]->muteButton.findColour (juce::TextButton::buttonOnColourId), vexo_ui::toggleOnFill (juce::Colour (0xffc0504b)));
    EXPECT_EQ (cards[1]->soloButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffcf9b34));
    EXPECT_EQ (cards[1]->materialBox.findColour (juce::ComboBox::backgroundColourId), other.surface);
}

TEST_F (PlateThumbnailFixture, AccessibilityTexts)
{
    OnDesktop shown (host);
    struct Expected
    {
        juce::Component* component;
        juce::String title, description;
    };
    const auto check = [] (const Expected& e) {
        auto* handler = e.component->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << e.title;
        EXPECT_EQ (handler->getTitle(), e.title);
        EXPECT_EQ (handler->getDescription(), e.description) << e.title;
    };
    check ({ cards[0].get(), "Edit LOW plate", "Focus the LOW plate for editing" });
    cards[0]->setRangeText ("20 Hz-250 Hz");
    check ({ cards[0].get(), "Edit LOW plate", "Focus the LOW plate for editing (20 Hz-250 Hz)" });
    check ({ &cards[0]->muteButton, "Mute this plate", "Mute this plate: silence it while you audition the others." });
    check ({ &cards[0]->soloButton, "Solo this plate", "Solo this plate: hear only the soloed plates." });
    EXPECT_EQ (cards[0]->soloButton.getTooltip(), "Solo this plate: hear only the soloed plates.");
    EXPECT_EQ (cards[1]->materialBox.getTitle(), "LO-MID plate material");
    EXPECT_EQ (cards[1]->materialBox.getTooltip(),
               "The metal this plate is made of: it retunes and re-damps this plate's pitch and decay, and sets how it looks.");

    cards[3]->setActive (false);
    check ({ cards[3].get(), "Inactive HIGH plate", "This plate is off at the current Plates setting" });
    cards[3]->setRangeText ("1 kHz-20 kHz"); // an inactive card keeps its description
    check ({ cards[3].get(), "Inactive HIGH plate", "This plate is off at the current Plates setting" });
    cards[3]->setActive (true);
    check ({ cards[3].get(), "Edit HIGH plate", "Focus this sounding plate for editing" });

    // The card is a button that focuses its band; the metal menu's value is the metal's name.
    auto* card = cards[1]->getAccessibilityHandler();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getRole(), juce::AccessibilityRole::button);
    EXPECT_TRUE (card->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (clicks[1], 1);
    setPlain (processor, "band2Material", 3.0f);
    auto* menu = cards[1]->materialBox.getAccessibilityHandler();
    ASSERT_NE (menu, nullptr);
    ASSERT_NE (menu->getValueInterface(), nullptr);
    EXPECT_EQ (menu->getValueInterface()->getCurrentValueAsString(), "Brass");
}

// An off plate is greyed as a whole: its mute, solo and metal are disabled with it, its miniature
// veiled. A plate silenced by its mute or by another's solo keeps its controls but is veiled lighter.
TEST_F (PlateThumbnailFixture, OffAndSilentPlatesLookIt)
{
    const auto mini = plate::miniaturePlate (234.0f, 0.5f, 2.0f);
    // How far the miniature's face (between its handles) lies from the card's surface, on average.
    const auto faceDistance = [this, &mini] (int band) {
        const auto image = renderCard (band);
        double sum = 0.0;
        int n = 0;
        for (int y = static_cast<int> (mini.y) + 3; y < static_cast<int> (mini.y) + 10; ++y)
            for (int x = static_cast<int> (mini.x) + 3; x < static_cast<int> (mini.right()) - 3; ++x, ++n)
                sum += channelDistance (image.getPixelAt (x, y), theme().surface);
        return sum / n;
    };
    const double live = faceDistance (1);

    cards[3]->setActive (false);
    for (juce::Component* c : { static_cast<juce::Component*> (&cards[3]->muteButton), static_cast<juce::Component*> (&cards[3]->soloButton),
                                static_cast<juce::Component*> (&cards[3]->materialBox) })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_LT (faceDistance (3), 0.5 * live);
    cards[3]->setActive (true);
    EXPECT_TRUE (cards[3]->muteButton.isEnabled());

    struct Case
    {
        const char* id; // set to on, the others off
        bool heard[4];
    };
    const Case cases[] {
        { nullptr, { true, true, true, true } },
        { "band1Solo", { true, false, false, false } },
        { "band3Solo", { false, false, true, false } },
        { "band2Mute", { true, false, true, true } },
    };
    for (const auto& c : cases)
    {
        for (int b = 1; b <= 4; ++b)
            for (const char* field : { "Solo", "Mute" })
                setPlain (processor, "band" + juce::String (b) + field, 0.0f);
        if (c.id != nullptr)
            setPlain (processor, c.id, 1.0f);
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ (cards[b]->isHeard(), c.heard[b]) << (c.id != nullptr ? c.id : "none") << " band " << b;
            EXPECT_TRUE (cards[b]->soloButton.isEnabled());
            if (b == 1) // the same plate as `live`, veiled or not
            {
                EXPECT_NEAR (faceDistance (b) / live, c.heard[b] ? 1.0 : 1.0 - PlateThumbnail::silentVeil, 0.12) << (c.id != nullptr ? c.id : "none");
            }
        }
    }

    // The row with LOW soloed and HIGH off, kept to look at.
    setPlain (processor, "band3Solo", 0.0f);
    setPlain (processor, "band1Solo", 1.0f);
    cards[3]->setActive (false);
    const auto row = renderComponent (host, theme().background);
    const auto kept = juce::File (QUELVANE_TEST_OUTPUT_DIR).getChildFile ("plate-cards-solo-and-off.png");
    kept.getParentDirectory().createDirectory();
    kept.deleteFile();
    juce::FileOutputStream out (kept);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (row, out)) << kept.getFullPathName();
}
