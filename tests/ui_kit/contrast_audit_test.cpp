/*
 * Tests the contrast audit in its three stages: collecting probes from a component tree's widgets
 * and painted texts, measuring each probe against a snapshot of the painted tree, and printing
 * findings with a failure count. Test trees are built from Painted components that run a supplied
 * drawing function. Each case therefore controls exactly which pixels lie under the text and
 * behind it. Thresholds of 4.5 for normal text and 3.0 for large text are set through the options.
 * Report output is captured from standard output and compared character for character.
 */
#include "contrast_audit.h"
#include "font_options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace
{
using vexo_ui::contrast::Finding;
using vexo_ui::contrast::Options;
using vexo_ui::contrast::Probe;

// These are the two thresholds the options carry. Tests compare a probe's threshold with them to
// see which one the widget's font chose.
constexpr double normal = 4.5;
constexpr double large = 3.0;
// #777777 on white, worked out by hand from the WCAG luminance formula.
constexpr double greyOnWhite = 4.478089;

// Shared options for every test. scale sets the snapshot's resolution, and disabled components are
// left out unless a case sets includeDisabled itself.
Options auditOptions (float scale = 1.0f)
{
    Options options;
    options.scale = scale;
    options.normalThreshold = normal;
    options.largeThreshold = large;
    options.includeDisabled = false;
    return options;
}

// A plain component whose paint runs the given function, or paints nothing when none is given, so
// a test decides every pixel.
struct Painted : juce::Component
{
    explicit Painted (std::function<void (juce::Graphics&)> drawFn = {}) : draw (std::move (drawFn)) {}

    void paint (juce::Graphics& g) override
    {
        if (draw)
            draw (g);
    }

    std::function<void (juce::Graphics&)> draw;
};

std::function<void (juce::Graphics&)> fill (juce::uint32 argb)
{
    return [argb] (juce::Graphics& g) { g.fillAll (juce::Colour (argb)); };
}

// Keeps probe order, so comparing the result with EXPECT_EQ checks both which widgets were probed
// and the order of the walk.
std::vector<std::string> descriptionsOf (const std::vector<Probe>& probes)
{
    std::vector<std::string> out;

    for (const auto& p : probes)
        out.push_back (p.description.toStdString());

    return out;
}

// report prints to standard output and returns the failure count. Capturing the output lets tests
// compare the exact text alongside the count.
std::string reportOf (const std::vector<Finding>& findings, bool onlyFailures, int& failures)
{
    testing::internal::CaptureStdout();
    failures = vexo_ui::contrast::report ("Main", findings, onlyFailures);
    return testing::internal::GetCapturedStdout();
}

//==============================================================================
TEST (ContrastAuditReport, PrintsTheAlignedLineWithTheAlphaDropped)
{
    // The ink has alpha 0x80, yet both colours print as six RGB hex digits.
    const Finding finding { "label 'Mix' (main)", 4.52, 4.5, juce::Colour (0x80102030u),
                            juce::Colour (0xffeeddccu) };
    int failures = -1;
    const auto out = reportOf ({ finding }, false, failures);

    // Layout: the title padded to 12 columns, the description padded to 48 (18 characters plus 30
    // spaces), then ratio and threshold with two decimals, PASS or FAIL, and the colours.
    const std::string expected = "Main        "
                                 " "
                                 "label 'Mix' (main)"
                                 + std::string (30, ' ')
                                 + " "
                                   "  4.52"
                                   " "
                                   " 4.50"
                                   "  PASS  bg #102030 ink #eeddcc\n";
    EXPECT_EQ (out, expected);
    EXPECT_EQ (failures, 0);
}

TEST (ContrastAuditReport, PrintsDescriptionsAsUtf8)
{
    // Built from UTF-8 bytes; the report must write those same bytes out unchanged.
    const Finding finding { juce::String (juce::CharPointer_UTF8 ("label 'Gr\xc3\xb6\xc3\x9f"
                                                                  "e'")),
                            1.0,
                            4.5,
                            {},
                            {} };
    int failures = -1;
    const auto out = reportOf ({ finding }, false, failures);

    EXPECT_NE (out.find ("label 'Gr\xc3\xb6\xc3\x9f"
                         "e'"),
               std::string::npos)
        << out;
    // Default-constructed colours print as #000000, and a ratio of 1.00 against 4.50 is the single
    // failure.
    EXPECT_NE (out.find ("  1.00  4.50  FAIL  bg #000000 ink #000000\n"), std::string::npos) << out;
    EXPECT_EQ (failures, 1);
}

TEST (ContrastAuditReport, PassesWithinATinyToleranceOnly)
{
    struct Case
    {
        double ratio, threshold;
        bool fails;
    };

    // A ratio 5e-10 short of its threshold still passes, so the comparison allows a tiny
    // tolerance, while 1e-4 short fails at both thresholds. Exact equality passes.
    const Case cases[] = {
        { 4.5, 4.5, false },
        { 4.5 - 5e-10, 4.5, false },
        { 4.5 - 1e-4, 4.5, true },
        { 3.0 - 1e-4, 3.0, true },
        { 21.0, 4.5, false },
        { 1.0, 1.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << " threshold " << c.threshold);
        const Finding finding { "f", c.ratio, c.threshold, {}, {} };

        int all = -1, onlyFailing = -1;
        const auto allOut = reportOf ({ finding }, false, all);
        // With onlyFailures the count is unchanged. A passing finding prints nothing, and a
        // failing one prints the same line as the full report.
        const auto failingOut = reportOf ({ finding }, true, onlyFailing);

        EXPECT_EQ (all, c.fails ? 1 : 0);
        EXPECT_EQ (onlyFailing, all);
        EXPECT_NE (allOut.find (c.fails ? "  FAIL  " : "  PASS  "), std::string::npos) << allOut;
        EXPECT_EQ (failingOut, c.fails ? allOut : std::string());
    }
}

TEST (ContrastAuditReport, OnlyFailuresPrintsFailingLinesButCountsTheSame)
{
    // Each finding is judged against its own threshold: c passes 3.0 with 3.5 even though 3.5 is
    // below 4.5, so b and d are the only failures.
    const std::vector<Finding> findings {
        { "a", 7.0, 4.5, {}, {} },
        { "b", 2.0, 4.5, {}, {} },
        { "c", 3.5, 3.0, {}, {} },
        { "d", 1.0, 3.0, {}, {} },
    };

    int all = -1, onlyFailing = -1;
    const auto allOut = reportOf (findings, false, all);
    const auto failingOut = reportOf (findings, true, onlyFailing);

    EXPECT_EQ (all, 2);
    EXPECT_EQ (onlyFailing, 2);
    EXPECT_EQ (std::count (allOut.begin(), allOut.end(), '\n'), 4);
    ASSERT_EQ (std::count (failingOut.begin(), failingOut.end(), '\n'), 2);
    EXPECT_EQ (failingOut.find ("PASS"), std::string::npos);
    // Failing lines keep the order of the input.
    EXPECT_LT (failingOut.find (" b "), failingOut.find (" d "));

    int none = -1;
    // Empty findings print nothing at all, with no header or blank line, and count zero failures.
    EXPECT_EQ (reportOf ({}, false, none), "");
    EXPECT_EQ (none, 0);
}

//==============================================================================
TEST (ContrastAuditWalk, LabelFontSizeChoosesTheThreshold)
{
    struct Case
    {
        float height;
        bool bold;
        double threshold;
    };

    // Bold text becomes large at 18.66 px but not at 18.6, and plain text at 24 px but not at
    // 23.9. Plain 20 px stays normal.
    const Case cases[] = {
        { 18.66f, true, large },
        { 18.6f, true, normal },
        { 20.0f, false, normal },
        { 23.9f, false, normal },
        { 24.0f, false, large },
        { 30.0f, true, large },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.height << (c.bold ? " bold" : " plain"));
        Painted root;
        juce::Label label ({}, "Mix");
        // The probe's threshold is chosen from the label's font alone.
        label.setFont (vexo_ui::makeFont (c.height, c.bold ? juce::Font::bold : juce::Font::plain));
        root.addAndMakeVisible (label);

        const auto probes = vexo_ui::contrast::collectWidgetProbes (root, auditOptions());
        ASSERT_EQ (probes.size(), 1u);
        EXPECT_EQ (probes[0].threshold, c.threshold);
    }
}

enum class Kind
{
    label,
    textButton,
    toggle,
    link
};

// Buttons take their text as their name too; the name is cleared so only the text shows.
std::unique_ptr<juce::Component> makeWidget (Kind kind, const juce::String& text)
{
    std::unique_ptr<juce::Component> widget;

    switch (kind)
    {
        case Kind::label:
            widget = std::make_unique<juce::Label> (juce::String(), text);
            break;
        case Kind::textButton:
            widget = std::make_unique<juce::TextButton> (text);
            break;
        case Kind::toggle:
            widget = std::make_unique<juce::ToggleButton> (text);
            break;
        case Kind::link:
            widget = std::make_unique<juce::HyperlinkButton> (text, juce::URL());
            break;
    }

    widget->setName ({});
    return widget;
}

TEST (ContrastAuditWalk, TextDecidesWhetherAWidgetIsProbed)
{
    struct Case
    {
        Kind kind;
        const char* text;
        std::vector<std::string> expected;
    };

    // A label, button or toggle whose text is empty or only spaces is not probed, while a link
    // whose text is a single space is; an empty link is not. Labels keep their surrounding spaces.
    // Texts longer than 24 characters appear as their first 24 in the description.
    const Case cases[] = {
        { Kind::label, "   ", {} },
        { Kind::label, "", {} },
        { Kind::label, " Mix ", { "label ' Mix '" } },
        { Kind::textButton, "   ", {} },
        { Kind::textButton, "Bypass", { "button 'Bypass'" } },
        { Kind::toggle, "  ", {} },
        { Kind::toggle, "Freeze", { "button 'Freeze'" } },
        { Kind::link, " ", { "link ' '" } },
        { Kind::link, "", {} },
        { Kind::label, "abcdefghijklmnopqrstuvwxyz0123", { "label 'abcdefghijklmnopqrstuvwx'" } },
        { Kind::textButton, "abcdefghijklmnopqrstuvwxyz0123", { "button 'abcdefghijklmnopqrstuvwx'" } },
        { Kind::link, "abcdefghijklmnopqrstuvwxyz0123", { "link 'abcdefghijklmnopqrstuvwx'" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "kind " << (int) c.kind << " text '" << c.text << "'");
        Painted root;
        auto widget = makeWidget (c.kind, c.text);
        root.addAndMakeVisible (*widget);

        EXPECT_EQ (descriptionsOf (vexo_ui::contrast::collectWidgetProbes (root, auditOptions())), c.expected);
    }
}

TEST (ContrastAuditWalk, SuffixIsTheComponentIdThenTheNameAndNeverOnLinks)
{
    struct Case
    {
        const char* id;
        const char* name;
        const char* suffix;
    };

    // The suffix is the component ID when one is set, otherwise the name, otherwise nothing.
    const Case cases[] = {
        { "mix", "Mix knob", " (mix)" },
        { "", "Mix knob", " (Mix knob)" },
        { "", "", "" },
    };

    const std::pair<Kind, const char*> kinds[] = {
        { Kind::label, "label 'Go'" },
        { Kind::textButton, "button 'Go'" },
        { Kind::link, "link 'Go'" },
    };

    for (const auto& c : cases)
    {
        for (const auto& [kind, stem] : kinds)
        {
            SCOPED_TRACE (testing::Message() << stem << " id '" << c.id << "' name '" << c.name << "'");
            Painted root;
            auto widget = makeWidget (kind, "Go");
            widget->setComponentID (c.id);
            widget->setName (c.name);
            root.addAndMakeVisible (*widget);

            // Links never carry a suffix, whatever their ID or name.
            const auto expected = std::string (stem) + (kind == Kind::link ? "" : c.suffix);
            EXPECT_EQ (descriptionsOf (vexo_ui::contrast::collectWidgetProbes (root, auditOptions())),
                       std::vector<std::string> { expected });
        }
    }
}

TEST (ContrastAuditWalk, ProbeAreasPerWidget)
{
    Painted root;
    root.setBounds (0, 0, 300, 100);

    juce::Label label ({}, "Mix");
    label.setBorderSize ({ 1, 2, 3, 4 });
    label.setBounds (10, 10, 100, 30);

    juce::TextButton button ("Bypass");
    button.setBounds (0, 50, 80, 24);

    juce::HyperlinkButton link ("Manual", juce::URL());
    link.setBounds (200, 10, 60, 20);

    for (auto* c : { (juce::Component*) &label, (juce::Component*) &button, (juce::Component*) &link })
        root.addAndMakeVisible (c);

    const auto probes = vexo_ui::contrast::collectWidgetProbes (root, auditOptions());
    ASSERT_EQ (probes.size(), 3u);

    EXPECT_EQ (probes[0].component, &label);
    // The label's text area is its bounds minus its border (top 1, left 2, bottom 3, right 4). On
    // 100×30 that gives x 2, y 1, width 100 − 2 − 4 = 94 and height 30 − 1 − 3 = 26. Its sample
    // area is the whole label.
    EXPECT_EQ (probes[0].textArea, juce::Rectangle<int> (2, 1, 94, 26));
    EXPECT_EQ (probes[0].sampleArea, juce::Rectangle<int> (0, 0, 100, 30));

    EXPECT_EQ (probes[1].component, &button);
    // The 80×24 button's text area is inset 3 on each side (74×18), and its sample area is inset 2
    // (76×20). Areas are in the widget's own coordinates.
    EXPECT_EQ (probes[1].textArea, juce::Rectangle<int> (3, 3, 74, 18));
    EXPECT_EQ (probes[1].sampleArea, juce::Rectangle<int> (2, 2, 76, 20));
    EXPECT_EQ (probes[1].threshold, normal);

    EXPECT_EQ (probes[2].component, &link);
    // A link gets empty areas, which measure treats as the whole component, as
    // AreasAreCutToTheSnapshot shows.
    EXPECT_TRUE (probes[2].textArea.isEmpty());
    EXPECT_TRUE (probes[2].sampleArea.isEmpty());
    EXPECT_EQ (probes[2].threshold, normal);
}

TEST (ContrastAuditWalk, DepthFirstIntoContainersButNeverIntoWidgets)
{
    Painted root;
    root.setBounds (0, 0, 400, 300);

    juce::Label a ({}, "A"), b ({}, "B"), c ({}, "C"), d ({}, "D"), e ({}, "E");
    juce::Label inButton ({}, "in button"), inShape ({}, "in shape"), inLabel ({}, "in label");
    Painted panel, inner;

    juce::ComboBox combo;
    combo.addItem ("Hall", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    combo.setBounds (0, 0, 120, 24);

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setRange (0.0, 1.0, 0.01);
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setBounds (0, 30, 200, 24);

    juce::TextButton go ("Go");
    go.addAndMakeVisible (inButton);

    juce::ShapeButton shape ("shape", juce::Colours::red, juce::Colours::red, juce::Colours::red);
    shape.addAndMakeVisible (inShape);

    e.addAndMakeVisible (inLabel);

    panel.addAndMakeVisible (b);
    panel.addAndMakeVisible (inner);
    inner.addAndMakeVisible (c);

    for (auto* child : std::initializer_list<juce::Component*> { &a, &panel, &d, &combo, &slider, &go, &shape, &e })
        root.addAndMakeVisible (child);

    // B and then C (inside inner) come before D, so containers are walked depth first. The combo
    // box and slider are reached through their inner labels. Labels placed inside a button, a
    // shape button or a label are never reached, and the shape button adds nothing. "Go" carries
    // (Go) because the TextButton constructor gave it that name.
    const std::vector<std::string> expected { "label 'A'", "label 'B'", "label 'C'", "label 'D'",
                                              "label 'Hall'", "label '0.50'", "button 'Go' (Go)", "label 'E'" };
    EXPECT_EQ (descriptionsOf (vexo_ui::contrast::collectWidgetProbes (root, auditOptions())), expected);
}

TEST (ContrastAuditWalk, HiddenDisabledAndSkippedSubtreesAreLeftOut)
{
    struct Tree
    {
        Painted root, meters;
        juce::Label peak { {}, "Peak" }, mix { {}, "Mix" };

        Tree()
        {
            meters.setName ("meters");
            meters.addAndMakeVisible (peak);
            root.addAndMakeVisible (meters);
            root.addAndMakeVisible (mix);
        }
    };

    struct Case
    {
        const char* name;
        std::function<void (Tree&, Options&)> setUp;
        std::vector<std::string> expected;
    };

    // Hiding the root changes nothing. Hiding or disabling a container drops its whole subtree,
    // and disabling the root drops everything. includeDisabled brings disabled subtrees back. The
    // skip predicate drops the matching component together with its children.
    const Case cases[] = {
        { "all shown", [] (Tree&, Options&) {}, { "label 'Peak'", "label 'Mix'" } },
        { "root itself hidden", [] (Tree& t, Options&) { t.root.setVisible (false); }, { "label 'Peak'", "label 'Mix'" } },
        { "panel hidden", [] (Tree& t, Options&) { t.meters.setVisible (false); }, { "label 'Mix'" } },
        { "label hidden", [] (Tree& t, Options&) { t.peak.setVisible (false); }, { "label 'Mix'" } },
        { "panel disabled", [] (Tree& t, Options&) { t.meters.setEnabled (false); }, { "label 'Mix'" } },
        { "panel disabled, included",
          [] (Tree& t, Options& o) { t.meters.setEnabled (false); o.includeDisabled = true; },
          { "label 'Peak'", "label 'Mix'" } },
        { "root disabled", [] (Tree& t, Options&) { t.root.setEnabled (false); }, {} },
        { "label disabled", [] (Tree& t, Options&) { t.mix.setEnabled (false); }, { "label 'Peak'" } },
        { "panel skipped",
          [] (Tree&, Options& o) { o.skip = [] (const juce::Component& c) { return c.getName() == "meters"; }; },
          { "label 'Mix'" } },
        { "label skipped",
          [] (Tree& t, Options& o) { o.skip = [&t] (const juce::Component& c) { return &c == &t.mix; }; },
          { "label 'Peak'" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Tree tree;
        auto options = auditOptions();
        c.setUp (tree, options);

        EXPECT_EQ (descriptionsOf (vexo_ui::contrast::collectWidgetProbes (tree.root, options)), c.expected);
    }
}

TEST (ContrastAuditWalk, LabelBeingEditedIsLeftOut)
{
    Painted root;
    root.setBounds (0, 0, 200, 40);
    juce::Label label ({}, "Mix");
    label.setBounds (0, 0, 100, 30);
    root.addAndMakeVisible (label);

    label.setEditable (true);
    label.showEditor();
    // A label whose editor is open is not probed; after hideEditor it is probed again.
    ASSERT_TRUE (label.isBeingEdited());
    EXPECT_TRUE (vexo_ui::contrast::collectWidgetProbes (root, auditOptions()).empty());

    label.hideEditor (true);
    EXPECT_EQ (vexo_ui::contrast::collectWidgetProbes (root, auditOptions()).size(), 1u);
}

//==============================================================================
TEST (ContrastAuditMeasure, WhiteLabelOnBlackGivesTwentyOne)
{
    // White on black is the highest possible ratio, (1 + 0.05) / (0 + 0.05) = 21. The label is 20
    // px bold, above 18.66, so it takes the large threshold.
    Painted root (fill (0xff000000));
    root.setBounds (0, 0, 120, 40);
    juce::Label label ({}, "Mix");
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setFont (vexo_ui::makeFont (20.0f, juce::Font::bold));
    label.setBounds (10, 5, 100, 30);
    root.addAndMakeVisible (label);

    const auto options = auditOptions();
    const auto findings = vexo_ui::contrast::measure (root, vexo_ui::contrast::collectWidgetProbes (root, options),
                                                      options);
    ASSERT_EQ (findings.size(), 1u);
    EXPECT_EQ (findings[0].description, "label 'Mix'");
    EXPECT_EQ (findings[0].threshold, large);
    EXPECT_NEAR (findings[0].ratio, 21.0, 1e-9);
    EXPECT_EQ (findings[0].ink.getARGB(), 0xffffffffu);
    EXPECT_EQ (findings[0].background.getARGB(), 0xff000000u);
}

TEST (ContrastAuditMeasure, BackgroundIsTheCommonestExactShadeOfTheCommonestFamily)
{
    using Runs = std::vector<std::pair<juce::uint32, int>>;

    struct Case
    {
        const char* name;
        Runs runs;
        juce::uint32 background;
    };

    // Pixels are grouped into families of close shades. The family with the most pixels wins, and
    // the background is that family's commonest exact shade. In the first case 0x111111 and
    // 0x101010 together give 45 pixels, beating the grey's 40, and 0x111111 has more pixels within
    // the family. Pixels below alpha 250 are not counted, and when none are left the background is
    // zero.
    const Case cases[] = {
        { "two close shades outnumber one colour",
          { { 0xff808080, 40 }, { 0xff111111, 25 }, { 0xff101010, 20 } },
          0xff111111 },
        { "exact tie in the family goes to the lower value",
          { { 0xff808080, 30 }, { 0xff111111, 20 }, { 0xff101010, 20 } },
          0xff101010 },
        { "family tie goes to the lower key", { { 0xff808080, 30 }, { 0xff202020, 30 } }, 0xff202020 },
        { "alpha 249 is not counted", { { 0xf9000000, 60 }, { 0xff808080, 20 } }, 0xff808080 },
        { "alpha 250 is counted", { { 0xfa000000, 60 }, { 0xff808080, 20 } }, 0xfa000000 },
        { "nothing opaque", { { 0x80ffffff, 100 } }, 0x00000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Paints each run as count single pixels in row-major order over the 10×10 component, so
        // 100 pixels in all.
        Painted root ([runs = c.runs] (juce::Graphics& g) {
            int i = 0;

            for (const auto& [argb, count] : runs)
            {
                g.setColour (juce::Colour (argb));

                for (int n = 0; n < count; ++n, ++i)
                    g.fillRect (i % 10, i / 10, 1, 1);
            }
        });
        root.setBounds (0, 0, 10, 10);

        const auto findings = vexo_ui::contrast::measure (root, { Probe { "p", &root, {}, {}, normal } },
                                                          auditOptions());
        ASSERT_EQ (findings.size(), 1u);
        EXPECT_EQ (findings[0].background.getARGB(), c.background);
    }
}

TEST (ContrastAuditMeasure, TakesTheHighestContrastInkAgainstTheSampledBackground)
{
    // The text area (4,4,6,6) covers the light grey and #777777 patches on white. The darker grey
    // gives the higher contrast against white, so it is taken as the ink. The black corner lies
    // outside both areas, and the sample area (12,12,6,6) is all white.
    Painted root ([] (juce::Graphics& g) {
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colour (0xffaaaaaa));
        g.fillRect (4, 4, 2, 2);
        g.setColour (juce::Colour (0xff777777));
        g.fillRect (6, 6, 2, 2);
        // Outside the text area:
        g.setColour (juce::Colours::black);
        g.fillRect (0, 0, 2, 2);
    });
    root.setBounds (0, 0, 20, 20);

    const auto findings = vexo_ui::contrast::measure (
        root, { Probe { "p", &root, { 4, 4, 6, 6 }, { 12, 12, 6, 6 }, normal } }, auditOptions());
    ASSERT_EQ (findings.size(), 1u);
    EXPECT_NEAR (findings[0].ratio, greyOnWhite, 1e-6);
    EXPECT_EQ (findings[0].ink.getARGB(), 0xff777777u);
    EXPECT_EQ (findings[0].background.getARGB(), 0xffffffffu);
}

TEST (ContrastAuditMeasure, AreasMapThroughTheTreeAndTheScale)
{
    // Probe areas are in the child's coordinates. The child sits at x 20, so its text area
    // (10,10,4,4) lands on root pixels 30 to 33, over the grey, at every scale.
    for (const float scale : { 1.0f, 1.5f, 2.0f, 3.0f })
    {
        SCOPED_TRACE (scale);
        Painted root (fill (0xff000000));
        root.setBounds (0, 0, 40, 20);
        Painted child ([] (juce::Graphics& g) {
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colour (0xff777777));
            g.fillRect (10, 10, 4, 4);
        });
        child.setBounds (20, 0, 20, 20);
        root.addAndMakeVisible (child);

        const auto findings = vexo_ui::contrast::measure (
            root, { Probe { "p", &child, { 10, 10, 4, 4 }, { 0, 0, 10, 10 }, normal } }, auditOptions (scale));
        ASSERT_EQ (findings.size(), 1u);
        EXPECT_EQ (findings[0].background.getARGB(), 0xffffffffu);
        EXPECT_EQ (findings[0].ink.getARGB(), 0xff777777u);
        EXPECT_NEAR (findings[0].ratio, greyOnWhite, 1e-6);
    }
}

TEST (ContrastAuditMeasure, PixelsPartlyInsideAScaledAreaCount)
{
    // At 1.25 every edge below lands a quarter into a pixel; that pixel holds a blend of the grey.
    struct Case
    {
        const char* edge;
        juce::Rectangle<int> grey, text;
    };

    // For "left", the grey ends at x 3 and the text starts there. At 1.25 both fall at 3.75, so
    // snapshot pixel 3 is partly grey and partly inside the text area. The ink found is a blend
    // lighter than #777777, which is why the ratio lies above 1.05 but clearly below greyOnWhite.
    const Case cases[] = {
        { "left", { 0, 0, 3, 20 }, { 3, 3, 2, 2 } },
        { "right", { 3, 0, 4, 20 }, { 1, 3, 2, 2 } },
        { "top", { 0, 0, 20, 3 }, { 3, 3, 2, 2 } },
        { "bottom", { 0, 3, 20, 4 }, { 3, 1, 2, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edge);
        Painted root ([grey = c.grey] (juce::Graphics& g) {
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colour (0xff777777));
            // A float rectangle, so the edge is blended, not snapped:
            g.fillRect (grey.toFloat());
        });
        root.setBounds (0, 0, 20, 20);

        const auto findings = vexo_ui::contrast::measure (
            root, { Probe { "p", &root, c.text, { 12, 12, 6, 6 }, normal } }, auditOptions (1.25f));
        ASSERT_EQ (findings.size(), 1u);
        EXPECT_EQ (findings[0].background.getARGB(), 0xffffffffu);
        EXPECT_GT (findings[0].ratio, 1.05);
        EXPECT_LT (findings[0].ratio, greyOnWhite - 0.1);
    }
}

TEST (ContrastAuditMeasure, AreasAreCutToTheSnapshot)
{
    Painted root (fill (0xff000000));
    root.setBounds (0, 0, 40, 20);

    auto whiteWithGrey = [] (juce::Graphics& g) {
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colour (0xff777777));
        g.fillRect (5, 5, 4, 4);
    };
    Painted halfOut (whiteWithGrey), allOut (whiteWithGrey);
    halfOut.setBounds (30, 0, 20, 20);
    allOut.setBounds (50, 0, 20, 20);
    root.addAndMakeVisible (halfOut);
    root.addAndMakeVisible (allOut);

    // halfOut at x 30 is half outside the root's 40 px width, so only its left 10 columns, which
    // include the grey at 5 to 8, are snapshotted. allOut at x 50 and "above" (y −30 to −10) lie
    // wholly outside and report a ratio of 1 with zero colours.
    const std::vector<Probe> probes {
        { "half out", &halfOut, {}, {}, normal },
        { "all out", &allOut, {}, {}, normal },
        { "above", &root, { -10, -30, 60, 20 }, {}, normal },
    };

    const auto findings = vexo_ui::contrast::measure (root, probes, auditOptions (2.0f));
    ASSERT_EQ (findings.size(), 3u);

    EXPECT_EQ (findings[0].background.getARGB(), 0xffffffffu);
    EXPECT_NEAR (findings[0].ratio, greyOnWhite, 1e-6);

    for (size_t i = 1; i < findings.size(); ++i)
    {
        SCOPED_TRACE (findings[i].description);
        EXPECT_EQ (findings[i].ratio, 1.0);
        EXPECT_EQ (findings[i].background.getARGB(), 0u);
        EXPECT_EQ (findings[i].ink.getARGB(), 0u);
    }
}

TEST (ContrastAuditMeasure, TransparentRegionAndMissingComponentReportAtOne)
{
    // A plain juce::Component paints nothing, so the snapshot has no opaque background pixels.
    // Both that probe and the one with a null component fall back to a ratio of 1 with zero
    // colours, and both count as failures.
    juce::Component root; // paints nothing
    root.setBounds (0, 0, 120, 40);
    juce::Label label ({}, "Mix");
    // Translucent, so not even a glyph's core is opaque enough to pass for a background.
    label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.6f));
    label.setBounds (10, 5, 100, 30);
    root.addAndMakeVisible (label);

    auto probes = vexo_ui::contrast::collectWidgetProbes (root, auditOptions());
    probes.push_back ({ "gone", nullptr, {}, {}, large });

    const auto findings = vexo_ui::contrast::measure (root, probes, auditOptions());
    ASSERT_EQ (findings.size(), 2u);
    EXPECT_EQ (findings[1].description, "gone");
    EXPECT_EQ (findings[1].threshold, large);

    for (const auto& f : findings)
    {
        SCOPED_TRACE (f.description);
        EXPECT_EQ (f.ratio, 1.0);
        EXPECT_EQ (f.background.getARGB(), 0u);
        EXPECT_EQ (f.ink.getARGB(), 0u);
    }

    int failures = -1;
    const auto out = reportOf (findings, false, failures);
    EXPECT_EQ (failures, 2);
    EXPECT_NE (out.find ("  1.00  4.50  FAIL  bg #000000 ink #000000\n"), std::string::npos) << out;
    EXPECT_NE (out.find ("  1.00  3.00  FAIL  bg #000000 ink #000000\n"), std::string::npos) << out;
}

TEST (ContrastAuditMeasure, WindowAuditFlagsOnlyTheFaintLabel)
{
    // On #202020 the white label passes, while #383838 is only slightly lighter than the
    // background, so only "Faint" fails. Its component ID supplies the (hint) suffix.
    Painted root (fill (0xff202020));
    root.setBounds (0, 0, 200, 80);
    juce::Label readable ({}, "Readable"), faint ({}, "Faint");
    readable.setColour (juce::Label::textColourId, juce::Colours::white);
    faint.setColour (juce::Label::textColourId, juce::Colour (0xff383838));
    readable.setBounds (10, 5, 150, 30);
    faint.setBounds (10, 40, 150, 30);
    faint.setComponentID ("hint");
    root.addAndMakeVisible (readable);
    root.addAndMakeVisible (faint);

    const auto options = auditOptions (2.0f);
    const auto findings = vexo_ui::contrast::measure (root, vexo_ui::contrast::collectWidgetProbes (root, options),
                                                      options);

    int failures = -1;
    const auto out = reportOf (findings, true, failures);
    EXPECT_EQ (failures, 1);
    EXPECT_EQ (std::count (out.begin(), out.end(), '\n'), 1);
    EXPECT_NE (out.find ("label 'Faint' (hint)"), std::string::npos) << out;
    EXPECT_NE (out.find ("bg #202020 ink #383838"), std::string::npos) << out;
}

// Texts a component paints itself are probed where their glyphs land, each drawing call its own
// probe; a disabled component's are exempt like a disabled widget's.
TEST (ContrastAuditPaintedText, FindsEachDrawnTextWhereItLands)
{
    // Each drawText call becomes its own probe on the component that painted it. LIMIT lands
    // inside lamp's box near x 20 and ON AIR beyond x 95. The disabled "off" counts only when
    // includeDisabled is set, which raises the count from two to three.
    Painted root (fill (0xff202020));
    root.setBounds (0, 0, 200, 80);
    Painted lamp ([] (juce::Graphics& g) {
        g.setFont (vexo_ui::makeFont (12.0f));
        g.setColour (juce::Colour (0xff383838));
        g.drawText ("LIMIT", 20, 0, 60, 20, juce::Justification::centredLeft, false);
        g.setColour (juce::Colours::white);
        g.drawText ("ON AIR", 100, 0, 60, 20, juce::Justification::centredLeft, false);
    });
    lamp.setComponentID ("lamp");
    lamp.setBounds (10, 10, 180, 20);
    Painted off ([] (juce::Graphics& g) { g.setColour (juce::Colour (0xff303030)), g.drawText ("OFF", 0, 0, 60, 20, juce::Justification::centred, false); });
    off.setBounds (10, 40, 60, 20);
    off.setEnabled (false);
    root.addAndMakeVisible (lamp);
    root.addAndMakeVisible (off);

    const auto options = auditOptions();
    const auto probes = vexo_ui::contrast::collectPaintedTextProbes (root, options);
    ASSERT_EQ (descriptionsOf (probes), (std::vector<std::string> { "text 'LIMIT' (lamp)", "text 'ON AIR' (lamp)" }));
    EXPECT_EQ (probes[0].component, &lamp);
    EXPECT_TRUE (juce::Rectangle<int> (18, 0, 50, 20).contains (probes[0].textArea)) << probes[0].textArea.toString();
    EXPECT_GT (probes[1].textArea.getX(), 95);

    const auto findings = vexo_ui::contrast::measure (root, probes, options);
    int failures = -1;
    const auto out = reportOf (findings, true, failures);
    EXPECT_EQ (failures, 1);
    EXPECT_NE (out.find ("text 'LIMIT' (lamp)"), std::string::npos) << out;

    auto withDisabled = options;
    withDisabled.includeDisabled = true;
    EXPECT_EQ (vexo_ui::contrast::collectPaintedTextProbes (root, withDisabled).size(), 3u);
}

// A bold letter on a small ringed disc (a plate's handle) covers most of its own box: its background
// is what lies behind it with the text left out, the disc, not a blend of letter and ring.
TEST (ContrastAuditPaintedText, BackgroundIsWhatLiesBehindTheGlyphs)
{
    const juce::Colour disc (0xffd08a4au), ink (0xff15181du);
    Painted root ([disc, ink] (juce::Graphics& g) {
        g.fillAll (juce::Colours::white);
        const juce::Rectangle<float> box (20.0f, 20.0f, 8.0f, 8.0f);
        g.setColour (disc);
        g.fillEllipse (box);
        g.setColour (ink);
        g.drawEllipse (box, 1.2f);
        g.setFont (vexo_ui::makeFont (8.0f, juce::Font::bold));
        g.drawText ("D", box, juce::Justification::centred, false);
    });
    root.setBounds (0, 0, 48, 48);

    const auto options = auditOptions();
    const auto probes = vexo_ui::contrast::collectPaintedTextProbes (root, options);
    ASSERT_EQ (descriptionsOf (probes), (std::vector<std::string> { "text 'D'" }));
    // Probes that come from drawing calls carry painted, unlike widget probes.
    EXPECT_TRUE (probes[0].painted);
    const auto findings = vexo_ui::contrast::measure (root, probes, options);
    EXPECT_EQ (findings[0].background, disc);
    EXPECT_GT (findings[0].ratio, 4.5);
}

// An open pop-up menu's header and items are painted texts; an item greyed out is exempt, as a
// disabled control is. The framework tells them apart only to accessibility, so on a real window.
TEST (ContrastAuditPaintedText, MenuItemsAndHeadersButNotGreyedItems)
{
    Painted host (fill (0xff202020));
    host.setBounds (40, 40, 300, 300);
    host.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
    host.setVisible (true);
    juce::TextButton target ("menu");
    host.addAndMakeVisible (target);
    target.setBounds (10, 10, 60, 20);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");
    menu.addItem (1, "70%");
    menu.addItem (2, "200%", false);
    const auto before = host.getNumChildComponents();
    // Needs a real desktop window. Given a parent component, the menu opens as one new child of
    // host, found at index before.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (&host));
    ASSERT_EQ (host.getNumChildComponents(), before + 1);

    const auto probes = vexo_ui::contrast::collectPaintedTextProbes (*host.getChildComponent (before), auditOptions());
    const auto texts = descriptionsOf (probes);
    // The header's probe carries (Zoom) as its suffix, and the greyed-out item "200%" must be
    // absent.
    EXPECT_NE (std::find (texts.begin(), texts.end(), "text 'Zoom' (Zoom)"), texts.end()) << ::testing::PrintToString (texts);
    EXPECT_NE (std::find (texts.begin(), texts.end(), "text '70%'"), texts.end()) << ::testing::PrintToString (texts);
    EXPECT_EQ (std::find (texts.begin(), texts.end(), "text '200%'"), texts.end()) << ::testing::PrintToString (texts);

    // Closes the menu and takes the window off the desktop before the test returns.
    juce::PopupMenu::dismissAllActiveMenus();
    host.removeFromDesktop();
}

} // namespace
