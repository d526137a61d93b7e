#include "contrast_audit.h"
#include "editor_test_support.h"
#include "font_routing.h"
#include "limit_led.h"
#include "plate_count_selector.h"
#include "plate_thumbnail.h"
#include "spectrum_analyzer.h"

#include <gtest/gtest.h>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
// Controls on the colour they sit on in the window, in a theme, with its fonts.
struct Backdrop : ThemedHost
{
    Backdrop (const vexo_ui::ThemeDescriptor& theme, juce::Colour colour) : ThemedHost (theme), fill (colour) {}
    void paint (juce::Graphics& g) override { g.fillAll (fill); }
    juce::Colour fill;
};

vexo_ui::contrast::Options auditOptions()
{
    vexo_ui::contrast::Options options;
    options.scale = 1.0f;
    options.normalThreshold = 4.5;
    options.largeThreshold = 3.0;
    options.includeDisabled = false;
    return options;
}

// Every text the audit finds under the root, widgets and painted texts, plus any extra probes.
std::vector<vexo_ui::contrast::Finding> auditOf (juce::Component& root, std::vector<vexo_ui::contrast::Probe> extra = {})
{
    const auto options = auditOptions();
    auto probes = vexo_ui::contrast::collectWidgetProbes (root, options);
    const auto painted = vexo_ui::contrast::collectPaintedTextProbes (root, options);
    probes.insert (probes.end(), painted.begin(), painted.end());
    probes.insert (probes.end(), extra.begin(), extra.end());
    return vexo_ui::contrast::measure (root, probes, options);
}
} // namespace

// At zoom 1, as the window shows them: the cards' idle, muted and soloed M and S, their captions and
// an off card's pill and the miniatures' handle letters; the plate-count buttons whichever is
// selected and their caption; the unlit
// and the lit lamp's word. Each reads 4.5:1 in every skin, as the audit measures it.
TEST (ControlContrast, EveryTextOfTheCardsCountAndLampReadsInEverySkin)
{
    QuelvaneProcessor processor;
    setPlain (processor, "band1Mute", 1.0f);
    setPlain (processor, "band2Solo", 1.0f);
    for (const auto& theme : vexo_ui::builtInThemes())
    {
        Backdrop panel (theme, theme.surface), header (theme, theme.header);
        const vexo_ui::ScopedFontRouting routing (panel.look);
        std::unique_ptr<PlateThumbnail> cards[4];
        for (int b = 0; b < 4; ++b)
        {
            cards[b] = std::make_unique<PlateThumbnail> (processor.parameterTree(), b);
            panel.hold (*cards[b], { b * 245, 0, 234, 100 });
            cards[b]->refreshColours();
            cards[b]->setRangeText ("250 Hz-1 kHz");
            cards[b]->linked = true;
        }
        cards[0]->focused = true;
        cards[3]->setActive (false);
        PlateCountSelector selector (processor.parameterTree(), {});
        panel.hold (selector, { 0, 110, 139, 20 });
        selector.refreshColours();
        LimitLed lamp;
        header.hold (lamp, { 0, 0, 60, 16 });

        std::vector<vexo_ui::contrast::Finding> findings;
        const auto add = [&findings] (const std::vector<vexo_ui::contrast::Finding>& more) { findings.insert (findings.end(), more.begin(), more.end()); };
        // The off card is exempt as a disabled control, but its pill is all it says: measured by hand.
        add (auditOf (panel, { { "OFF pill", cards[3].get(), { 234 - 38, 5, 30, 14 }, {}, 4.5 } }));
        for (int count = 1; count <= 4; ++count)
        {
            setPlain (processor, "plates", static_cast<float> (count - 1));
            add (auditOf (panel));
        }
        for (const float brightness : { 0.0f, 1.0f })
        {
            lamp.brightness = brightness;
            add (auditOf (header));
        }

        int probed = 0;
        for (const auto& f : findings)
        {
            ++probed;
            EXPECT_GE (f.ratio + 1e-9, f.threshold) << theme.id << ": " << f.description << " " << f.ratio;
        }
        EXPECT_GT (probed, 5 * 30) << theme.id;
        for (auto& card : cards)
            card.reset();
    }
}

// The spectrum's caption and frequency labels, plain and small, read 4.5:1 as measured in every skin.
TEST (ControlContrast, SpectrumLabelsReadInEverySkin)
{
    QuelvaneProcessor processor;
    for (const auto& theme : vexo_ui::builtInThemes())
    {
        Backdrop panel (theme, theme.surface);
        const vexo_ui::ScopedFontRouting routing (panel.look);
        SpectrumAnalyzer analyzer (processor);
        panel.hold (analyzer, { 0, 0, 372, 96 });
        const auto findings = auditOf (panel);
        EXPECT_EQ (findings.size(), 6u) << theme.id; // OUTPUT, 20, 100, 1k, 10k, 20k
        for (const auto& f : findings)
            EXPECT_GE (f.ratio + 1e-9, f.threshold) << theme.id << ": " << f.description << " " << f.ratio;
    }
}
