/*
 * Checks the editor's sidechain panel against a real QuelvaneProcessor. It covers the texts and
 * bounds of the two switches, four knobs, analyzer and motion strip. Each switch must edit its
 * parameter in one host gesture and follow host changes back. The knobs must enable only when a
 * sidechain bus exists and the switch is on. The strip must clamp the published drive values
 * before drawing them. Tests change parameters or published motion, then call refresh before
 * reading the panel.
 */
#include "editor_test_support.h"
#include "sidechain_panel.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
// Main input and output stay stereo in every layout these tests set; only the third, sidechain bus
// varies.
const auto stereo = juce::AudioChannelSet::stereo();
} // namespace

// The panel as the editor places it, on a processor whose buses the test sets.
class SidechainPanelTest : public ::testing::Test
{
protected:
    // Every expected rectangle in the tests is measured inside this 976 by 150 area, so changing
    // it changes all the geometry checks.
    void SetUp() override { host.hold (panel, { 0, 0, 976, 150 }); }

    // ASSERT_TRUE in a void helper returns only from the helper on failure, so the calling test
    // keeps running and a rejected layout also shows up as later mismatches.
    void setSidechain (juce::AudioChannelSet set)
    {
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (stereo, stereo, set)));
    }

    // Declared before the panel, which takes it by reference at construction; members are built in
    // declaration order and destroyed in reverse, so the processor outlives the panel.
    QuelvaneProcessor processor;
    SidechainPanel panel { processor };
    ThemedHost host;
};

TEST_F (SidechainPanelTest, ChildrenTextsAndPlaces)
{
    EXPECT_EQ (panel.sidechainSwitch.getButtonText(), "SIDECHAIN ON");
    EXPECT_EQ (panel.sidechainSwitch.getTitle(), "Sidechain Modulation");
    EXPECT_TRUE (panel.sidechainSwitch.getTooltip().startsWith ("For sidechain, route a source in your host"));
    EXPECT_EQ (panel.midiSwitch.getButtonText(), "MIDI CONTROL");
    EXPECT_EQ (panel.midiSwitch.getTitle(), "MIDI Control");
    EXPECT_TRUE (panel.midiSwitch.getTooltip().startsWith ("Play the plate with MIDI"));
    // The two switches stack at x 12, 30 px apart, and each is 28 px tall, leaving a 2 px gap.
    EXPECT_EQ (panel.sidechainSwitch.getBounds(), juce::Rectangle<int> (12, 36, 132, 28));
    EXPECT_EQ (panel.midiSwitch.getBounds(), juce::Rectangle<int> (12, 66, 132, 28));

    struct KnobCase
    {
        const char* caption;
        const char* title;
        const char* helpStart;
    };
    const KnobCase knobs[] {
        { "WHOOP", "Sidechain Whoop", "How much the sidechain's level bends the plate's pitch" },
        { "SLOSH", "Sidechain Slosh", "How much the sidechain's level speeds the water Slosh rate" },
        { "FOLLOW", "Sidechain Follow", "Follower speed: low = punchy pumps" },
        { "BLOOM", "Sidechain Bloom", "Concentrate the Whoop into the tail" },
    };
    for (int i = 0; i < 4; ++i)
    {
        auto& knob = *panel.knobs[static_cast<size_t> (i)];
        EXPECT_EQ (knob.caption.getText(), knobs[i].caption);
        EXPECT_EQ (knob.slider.getTitle(), knobs[i].title);
        EXPECT_TRUE (knob.slider.getTooltip().startsWith (knobs[i].helpStart)) << knobs[i].title;
        // Each knob is 104 px wide on a 106 px pitch; the last, i = 3, spans x 470 to 574, clear
        // of the analyzer at 592.
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (152 + 106 * i, 20, 104, 80)) << knobs[i].title;
    }

    EXPECT_EQ (panel.analyzer.getComponentID(), "outputAnalyzer");
    // 592 + 372 = 964 leaves a 12 px right margin, matching the switches' left margin.
    EXPECT_EQ (panel.analyzer.getBounds(), juce::Rectangle<int> (592, 14, 372, 96));
    EXPECT_EQ (panel.feedback.getBounds(), juce::Rectangle<int> (12, 116, 964, 28));
    EXPECT_TRUE (panel.feedback.getTooltip().startsWith ("Live plate motion the sidechain is driving"));
}

TEST_F (SidechainPanelTest, SwitchesEditTheirParametersInOneGesture)
{
    HostRecorder recorder (processor);
    for (auto* s : { &panel.sidechainSwitch, &panel.midiSwitch })
    {
        // Maps each switch to the parameter it is expected to drive.
        const juce::String id = s == &panel.sidechainSwitch ? "sc_on" : "midi_on";
        recorder.clear();
        // Synchronous notification runs the click handling before the checks below read the
        // parameter and the recorder.
        s->setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (plainValue (processor, id), 1.0f) << id;
        // clear() above resets the counts, so exactly one begin and one end must come from this
        // single toggle.
        EXPECT_EQ (recorder.of (id).begins, 1) << id;
        EXPECT_EQ (recorder.of (id).ends, 1) << id;

        // No refresh is called, so the switch is expected to follow the parameter by itself.
        setPlain (processor, id, 0.0f); // from the host
        EXPECT_FALSE (s->getToggleState()) << id;
    }
}

TEST_F (SidechainPanelTest, KnobsFollowTheSidechainBusAndItsSwitch)
{
    struct Case
    {
        juce::AudioChannelSet bus;
        float on;
        bool enabled, saysWhy;
    };
    // Knobs enable only when a bus exists and sc_on is 1, mono included; the reason label shows
    // only when switched on with no bus.
    const Case cases[] {
        { juce::AudioChannelSet::disabled(), 1.0f, false, true }, // switched on, nothing to follow
        { juce::AudioChannelSet::disabled(), 0.0f, false, false },
        { stereo, 0.0f, false, false },
        { stereo, 1.0f, true, false },
        { juce::AudioChannelSet::mono(), 1.0f, true, false },
    };
    for (const auto& c : cases)
    {
        setSidechain (c.bus);
        setPlain (processor, "sc_on", c.on);
        panel.refresh();
        for (auto& knob : panel.knobs)
        {
            EXPECT_EQ (knob->isEnabled(), c.enabled) << c.bus.getDescription() << " on " << c.on;
            // Disabled knobs are dimmed to 0.4 alpha rather than hidden.
            EXPECT_FLOAT_EQ (knob->getAlpha(), c.enabled ? 1.0f : 0.4f) << c.bus.getDescription() << " on " << c.on;
        }
        // The switches stay enabled in every case, so the sidechain and MIDI can always be
        // toggled.
        EXPECT_TRUE (panel.sidechainSwitch.isEnabled());
        EXPECT_TRUE (panel.midiSwitch.isEnabled());
        EXPECT_EQ (panel.missingInput.isVisible(), c.saysWhy) << c.bus.getDescription() << " on " << c.on;
        // The label keeps its text while hidden; only its visibility changes.
        EXPECT_EQ (panel.missingInput.getText(), "no sidechain input");
        // Trimming 15 px off each knob's top allows the label to overlap only that strip.
        for (auto& knob : panel.knobs) // the reason never hides what it explains
            EXPECT_FALSE (panel.missingInput.getBounds().intersects (knob->getBounds().withTrimmedTop (15)));
    }
}

TEST_F (SidechainPanelTest, StripShowsThePublishedDriveWithinItsTracks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto& theme = host.look.theme();
    struct Case
    {
        float whoop, slosh;
        float shownWhoop, shownWater;
    };
    // Out-of-range drives clamp to 0..1: 1.7 shows 1, -0.3 shows 0, NaN shows 0 and infinity shows
    // 1.
    const Case cases[] { { 0.5f, 0.25f, 0.5f, 0.25f }, { 1.7f, -0.3f, 1.0f, 0.0f }, { nan, std::numeric_limits<float>::infinity(), 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        processor.publishedMotion().sidechainWhoopDrive = c.whoop;
        processor.publishedMotion().sidechainSloshDrive = c.slosh;
        panel.refresh();
        // Exact equality, since the clamped values are the bounds or the inputs themselves.
        EXPECT_EQ (panel.feedback.whoop, c.shownWhoop);
        EXPECT_EQ (panel.feedback.water, c.shownWater);

        // Tracks of 144 px from x 164 and 384, y 10 to 18; the filled part in the accent.
        const auto image = renderComponent (panel.feedback, theme.surface);
        for (const auto& [trackX, amount] : { std::pair { 164, c.shownWhoop }, std::pair { 384, c.shownWater } })
            for (const float along : { 0.1f, 0.45f, 0.9f })
            {
                // For example, along 0.45 on the whoop track gives x = 164 + 64 = 228, inside the
                // fill when whoop is 0.5 but past it at 0.25.
                const int x = trackX + static_cast<int> (along * 144.0f);
                const auto expected = along < amount ? theme.accent : theme.outline;
                // y 14 is the middle of the 10 to 18 track.
                EXPECT_LE (channelDistance (image.getPixelAt (x, 14), expected), 1) << trackX << " at " << along;
            }
    }
}
