/*
 * Measures text contrast in a component tree in two steps. First, probes are collected, either
 * from labels, hyperlinks and text or toggle buttons, or from text a component paints itself,
 * recorded glyph by glyph by a renderer that keeps positions instead of pixels. Then measure
 * renders the whole tree once into an unpremultiplied snapshot, plus a copy without text when any
 * probe is painted text. Each probe's background is the most common opaque colour in its sample
 * area, and every pixel colour in its text area is rated against it, keeping the highest ratio.
 * report prints the findings and counts the failures; probes point at components, so the tree must
 * stay alive and unchanged between collecting and measuring.
 */
#include "contrast_audit.h"
#include "themed_backdrop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace vexo_ui::contrast
{

namespace
{
    // Descriptions quote at most this many characters of the text.
    constexpr int descriptionLength = 24;

    // The component ID is preferred over the name; with neither, the suffix is empty.
    juce::String suffixFor (const juce::Component& component)
    {
        auto identifier = component.getComponentID();

        if (identifier.isEmpty())
            identifier = component.getName();

        return identifier.isEmpty() ? juce::String() : " (" + identifier + ")";
    }

    juce::String quoted (const juce::String& text)
    {
        return "'" + text.substring (0, descriptionLength) + "'";
    }

    // Compared in float, the font's own type, so a height set as 18.66 counts as large.
    bool isLargeText (const juce::Font& font)
    {
        const auto height = font.getHeight();
        // The WCAG large-text sizes in pixels: 24 px, or 18.66 px when bold.
        return height >= 24.0f || (height >= 18.66f && font.isBold());
    }

    // Walks the tree depth first. It skips invisible children, children the skip callback rejects
    // and, unless includeDisabled is set, disabled ones, and a skipped child's subtree goes with
    // it. Labels, links and buttons end the descent, so their own children are never visited.
    void collect (juce::Component& parent, const Options& options, std::vector<Probe>& probes)
    {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;

            if (options.skip && options.skip (*child))
                continue;

            if (! options.includeDisabled && ! child->isEnabled())
                continue;

            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                const auto text = label->getText();

                // Blank text gives no probe, and neither does a label being edited.
                if (text.trim().isNotEmpty() && ! label->isBeingEdited())
                {
                    const auto bounds = label->getLocalBounds();
                    // The text area is the bounds less the label's border, where the text is laid
                    // out; the background is sampled over the whole bounds.
                    probes.push_back ({ "label " + quoted (text) + suffixFor (*label),
                                        label,
                                        label->getBorderSize().subtractedFrom (bounds),
                                        bounds,
                                        isLargeText (label->getFont()) ? options.largeThreshold
                                                                       : options.normalThreshold });
                }

                continue;
            }

            if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child))
            {
                const auto text = link->getButtonText();

                if (text.isNotEmpty())
                    probes.push_back ({ "link " + quoted (text), link, {}, {}, options.normalThreshold });

                continue;
            }

            if (auto* button = dynamic_cast<juce::Button*> (child))
            {
                // Only text and toggle buttons are probed. Other Button kinds give no probe, and
                // their children are not visited either.
                const bool showsText = dynamic_cast<juce::TextButton*> (button) != nullptr
                                       || dynamic_cast<juce::ToggleButton*> (button) != nullptr;
                const auto text = button->getButtonText();

                if (showsText && text.trim().isNotEmpty())
                {
                    const auto bounds = button->getLocalBounds();
                    // The text is taken 3 px in from each edge and the background 2 px in.
                    probes.push_back ({ "button " + quoted (text) + suffixFor (*button),
                                        button,
                                        bounds.reduced (3),
                                        bounds.reduced (2),
                                        options.normalThreshold });
                }

                continue;
            }

            collect (*child, options, probes);
        }
    }

    bool isWidget (const juce::Component& c)
    {
        // collectPainted stops at these, because collect probes them as widgets.
        return dynamic_cast<const juce::Label*> (&c) != nullptr || dynamic_cast<const juce::Button*> (&c) != nullptr;
    }

    // A pop-up menu item drawn greyed: the framework keeps its component enabled and only leaves it
    // out of accessibility (a chooseable item, a sub-menu or a header has a role).
    bool isInactiveMenuItem (juce::Component& c)
    {
        auto* parent = c.getParentComponent();
        // Only a leaf whose parent has the popupMenu role and whose own role is ignored counts.
        if (parent == nullptr || c.getNumChildComponents() != 0)
            return false;
        auto* menu = parent->getAccessibilityHandler();
        auto* item = c.getAccessibilityHandler();
        return menu != nullptr && item != nullptr && menu->getRole() == juce::AccessibilityRole::popupMenu
               && item->getRole() == juce::AccessibilityRole::ignored;
    }

    // Draws a component's own paint into a scratch image and keeps, instead of pixels, where each run
    // of glyphs lands in the component's coordinates and which characters they are.
    class TextRecorder : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        // text holds the characters recognised, area the union of their outline boxes, and height
        // and bold come from the font. baseline is the y of the run's first glyph origin.
        struct Run
        {
            juce::String text;
            juce::Rectangle<float> area;
            float height = 0.0f;
            bool bold = false;
            float baseline = 0.0f;
            float nextX = 0.0f; // where the next glyph would start without a space
            int drawing = 0; // the drawing call the run follows; any other call ends the run
        };

        explicit TextRecorder (const juce::Image& scratch) : LowLevelGraphicsSoftwareRenderer (scratch) {}

        std::vector<Run> runs;

        // Glyphs with no typeface, outline or ink are skipped. The outline is unit height, so it
        // is scaled by the font's height and horizontal scale, then taken through the glyph's
        // transform and the current transform into component coordinates.
        void drawGlyph (int glyph, const juce::AffineTransform& t) override
        {
            const auto& font = getFont();
            auto typeface = font.getTypefacePtr();
            juce::Path outline;
            if (typeface == nullptr || ! typeface->getOutlineForGlyph (glyph, outline) || outline.isEmpty())
                return;
            const auto toUser = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                    .followedBy (t)
                                    .followedBy (stack->transform.getTransform());
            const auto box = outline.getBoundsTransformed (toUser);
            const auto origin = juce::Point<float>().transformedBy (t.followedBy (stack->transform.getTransform()));
            const float height = font.getHeight();
            const bool bold = font.isBold() || typeface->getStyle().containsIgnoreCase ("bold");

            // A run is one font, whose glyphs all carry the very same height.
            Run* run = runs.empty() ? nullptr : &runs.back();
            // A glyph continues the last run only if no other drawing call came between them, its
            // baseline is within 0.5 px, its height is identical, and it starts no more than half
            // a height before nextX and no more than one height after it. With height 20 and nextX
            // 100, an origin at 89 or 121 starts a new run. An origin at 104 continues the run,
            // and being more than 0.15 * 20 = 3 px past nextX, it adds a space first.
            if (run != nullptr
                && (run->drawing != drawings || std::abs (run->baseline - origin.y) > 0.5f || ! std::equal_to<float>() (run->height, height)
                    || origin.x < run->nextX - 0.5f * height || origin.x - run->nextX > height))
                run = nullptr;
            if (run == nullptr)
            {
                runs.push_back ({ {}, box, height, bold, origin.y, origin.x, drawings });
                run = &runs.back();
            }
            else if (origin.x - run->nextX > 0.15f * height) // a space draws no glyph
                run->text << ' ';
            const auto character = characterOf (*typeface, glyph);
            run->text << character;
            run->area = run->area.getUnion (box);
            // The length the transform gives a step along the text, which a rotation does not change.
            const auto tr = stack->transform.getTransform();
            const float xScale = std::hypot (tr.mat00, tr.mat10);
            // nextX moves on by the character's width in the typeface, scaled by the font and by
            // the x scale of the current transform; an unrecognised glyph advances by the width of
            // '?'.
            run->nextX = origin.x + xScale * font.getHeight() * font.getHorizontalScale() * typeface->getStringWidth (juce::String::charToString (character));
        }

        // Every other drawing call and every fill change bumps drawings, so a colour change or a
        // shape between two glyphs ends the run.
        void setFill (const juce::FillType& f) override { ++drawings, LowLevelGraphicsSoftwareRenderer::setFill (f); }
        void fillRect (const juce::Rectangle<int>& r, bool replace) override { ++drawings, LowLevelGraphicsSoftwareRenderer::fillRect (r, replace); }
        void fillRect (const juce::Rectangle<float>& r) override { ++drawings, LowLevelGraphicsSoftwareRenderer::fillRect (r); }
        void fillRectList (const juce::RectangleList<float>& r) override { ++drawings, LowLevelGraphicsSoftwareRenderer::fillRectList (r); }
        void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { ++drawings, LowLevelGraphicsSoftwareRenderer::fillPath (p, t); }
        void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { ++drawings, LowLevelGraphicsSoftwareRenderer::drawImage (i, t); }
        void drawLine (const juce::Line<float>& l) override { ++drawings, LowLevelGraphicsSoftwareRenderer::drawLine (l); }
        // The framework only draws text whose box meets the clip; the scratch image is no limit here.
        bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }

    private:
        // The character a glyph stands for, from the printable characters the typeface maps.
        juce::juce_wchar characterOf (juce::Typeface& typeface, int glyph)
        {
            // The reverse map is built once per typeface, the first time one of its glyphs is
            // drawn, from printable ASCII 33 to 126 and then a few extra characters given as UTF-8
            // bytes. Space is left out, and a glyph missing from the map reads as '?'.
            auto& map = characters[&typeface];
            if (map.empty())
            {
                const juce::String extra = juce::CharPointer_UTF8 ("\xe2\x80\xa6\xe2\x80\x93\xc2\xb7\xc3\x97\xc2\xb0\xc2\xb5");
                for (juce::juce_wchar c = 33; c <= 126; ++c)
                    addCharacter (typeface, c, map);
                for (auto c : extra)
                    addCharacter (typeface, c, map);
            }
            const auto found = map.find (glyph);
            return found != map.end() ? found->second : (juce::juce_wchar) '?';
        }

        static void addCharacter (juce::Typeface& typeface, juce::juce_wchar c, std::unordered_map<int, juce::juce_wchar>& map)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
            // A character is kept only when it maps to a single glyph, and try_emplace keeps the
            // first character found for that glyph.
            if (glyphs.size() == 1)
                map.try_emplace (glyphs.getFirst(), c);
        }

        // Per recorder, so a typeface freed meanwhile cannot lend its address to another.
        std::map<juce::Typeface*, std::unordered_map<int, juce::juce_wchar>> characters;
        // Counts drawing calls other than glyphs; each run remembers the count it began under.
        int drawings = 0;
    };

    // Records only the component's own paint and paintOverChildren, not its children's; a
    // component with zero width or height gives nothing.
    void recordOwnText (juce::Component& c, const Options& options, std::vector<Probe>& probes)
    {
        if (c.getWidth() <= 0 || c.getHeight() <= 0)
            return;
        juce::Image scratch (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
        TextRecorder recorder (scratch);
        const ThemedBackdrop::ScopedDirectDrawing direct;
        {
            // Each pass gets its own Graphics, so state left by paint does not carry into
            // paintOverChildren.
            juce::Graphics g (recorder);
            c.paint (g);
        }
        {
            juce::Graphics g (recorder);
            c.paintOverChildren (g);
        }
        for (const auto& run : recorder.runs)
        {
            // The ink anywhere within a pixel of the glyphs; the background right behind them.
            const auto glyphs = run.area.getSmallestIntegerContainer().getIntersection (c.getLocalBounds());
            const auto area = run.area.getSmallestIntegerContainer().expanded (1).getIntersection (c.getLocalBounds());
            // Runs of only whitespace, and runs whose glyphs lie wholly outside the component,
            // give no probe.
            if (run.text.trim().isEmpty() || glyphs.isEmpty())
                continue;
            const bool large = run.height >= 24.0f || (run.height >= 18.66f && run.bold);
            // area goes in as the text area and glyphs as the sample area; painted is set, so
            // measure samples the background from the textless render.
            probes.push_back ({ "text " + quoted (run.text) + suffixFor (c), &c, area, glyphs,
                                large ? options.largeThreshold : options.normalThreshold, true });
        }
    }

    // Records each component's own text, then descends into visible children that are not widgets.
    // Unless includeDisabled is set, disabled children and greyed pop-up menu items are skipped
    // with their subtrees.
    void collectPainted (juce::Component& component, const Options& options, std::vector<Probe>& probes)
    {
        recordOwnText (component, options, probes);
        for (auto* child : component.getChildren())
        {
            if (! child->isVisible() || (options.skip && options.skip (*child)))
                continue;
            if (! options.includeDisabled && (! child->isEnabled() || isInactiveMenuItem (*child)))
                continue;
            if (! isWidget (*child))
                collectPainted (*child, options, probes);
        }
    }

    // The snapshot's pixels, unpremultiplied, so an edge pixel keeps its true hue.
    struct Snapshot
    {
        int width = 0;
        int height = 0;
        std::vector<juce::uint32> argb;

        // No bounds check here: callers pass only coordinates inside areas intersected with the
        // snapshot's size.
        juce::uint32 at (int x, int y) const noexcept { return argb[(size_t) (y * width + x)]; }
    };

    // Draws everything but text.
    class TextlessRenderer : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        // Drops every glyph, so painted text does not cover the background sampled right behind
        // it.
        void drawGlyph (int, const juce::AffineTransform&) override {}
    };

    Snapshot render (juce::Component& root, float scale, bool withText = true)
    {
        Snapshot snapshot;
        // A 760 by 620 component at scale 2 gives 1520 by 1240 pixels. A size that rounds to zero
        // returns an empty snapshot, and its zero size clips every area to nothing.
        snapshot.width = juce::roundToInt (scale * (float) root.getWidth());
        snapshot.height = juce::roundToInt (scale * (float) root.getHeight());

        if (snapshot.width <= 0 || snapshot.height <= 0)
            return {};

        juce::Image image (juce::Image::ARGB, snapshot.width, snapshot.height, true,
                           juce::SoftwareImageType());
        {
            const ThemedBackdrop::ScopedDirectDrawing direct;
            TextlessRenderer textless (image);
            // Both choices draw into the same image; the textless one only swaps in the renderer
            // that drops glyphs.
            auto g = withText ? std::make_unique<juce::Graphics> (image) : std::make_unique<juce::Graphics> (textless);
            g->addTransform (juce::AffineTransform::scale (scale));
            root.paintEntireComponent (*g, true);
        }

        snapshot.argb.resize ((size_t) snapshot.width * (size_t) snapshot.height);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < snapshot.height; ++y)
            for (int x = 0; x < snapshot.width; ++x)
                snapshot.argb[(size_t) (y * snapshot.width + x)] = data.getPixelColour (x, y).getARGB();

        return snapshot;
    }

    juce::Rectangle<int> pixelArea (juce::Component& root, juce::Component& component,
                                    juce::Rectangle<int> area, float scale, const Snapshot& snapshot)
    {
        // In double, so a scaled edge that lands on a whole pixel is not pushed past it.
        const auto r = root.getLocalArea (&component, area).toDouble();
        const auto s = (double) scale;
        // Left and top round down, right and bottom up, so any pixel partly covered is included:
        // at scale 1.5, x from 3 to 7 becomes pixels 4 to 11.
        const auto left = (int) std::floor (r.getX() * s);
        const auto top = (int) std::floor (r.getY() * s);
        const auto right = (int) std::ceil (r.getRight() * s);
        const auto bottom = (int) std::ceil (r.getBottom() * s);

        return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom)
            .getIntersection ({ snapshot.width, snapshot.height });
    }

    int bucketOf (juce::uint32 argb) noexcept
    {
        // The top four bits of red, green and blue make a 12-bit family key, 4096 families in all,
        // with alpha ignored: 0xFF3A7BC2 falls in family 0x37C.
        return (int) (((argb >> 20) & 0xf) << 8 | ((argb >> 12) & 0xf) << 4 | ((argb >> 4) & 0xf));
    }

    // The most common colour family, then its most common exact colour: anti-aliased edges and
    // slight gradients spread over many near shades that should still count as one background.
    juce::Colour backgroundIn (const Snapshot& snapshot, juce::Rectangle<int> area)
    {
        std::array<int, 4096> buckets {};
        std::map<juce::uint32, int> exact;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto argb = snapshot.at (x, y);

                // Only nearly opaque pixels count, alpha 250 or more.
                if ((argb >> 24) >= 250)
                {
                    ++buckets[(size_t) bucketOf (argb)];
                    ++exact[argb];
                }
            }
        }

        int bestBucket = -1;
        int bestBucketCount = 0;

        for (int key = 0; key < (int) buckets.size(); ++key)
        {
            // The comparison is strict, so on a tie the lowest family index wins.
            if (buckets[(size_t) key] > bestBucketCount)
            {
                bestBucket = key;
                bestBucketCount = buckets[(size_t) key];
            }
        }

        // With no opaque pixel, this returns a fully transparent colour, which measure takes as no
        // background.
        if (bestBucket < 0)
            return {};

        juce::uint32 best = 0;
        int bestCount = 0;

        for (const auto& [argb, count] : exact)
        {
            // std::map runs in ascending ARGB order, so among equal counts the lowest value wins.
            if (bucketOf (argb) == bestBucket && count > bestCount)
            {
                best = argb;
                bestCount = count;
            }
        }

        return juce::Colour (best);
    }
} // namespace

std::vector<Probe> collectWidgetProbes (juce::Component& root, const Options& options)
{
    std::vector<Probe> probes;
    collect (root, options, probes);
    return probes;
}

std::vector<Probe> collectPaintedTextProbes (juce::Component& root, const Options& options)
{
    std::vector<Probe> probes;
    collectPainted (root, options, probes);
    return probes;
}

std::vector<Finding> measure (juce::Component& root, const std::vector<Probe>& probes,
                              const Options& options)
{
    // Rendered once for every probe.
    const auto snapshot = render (root, options.scale);
    const bool anyPainted = std::any_of (probes.begin(), probes.end(), [] (const Probe& p) { return p.painted; });
    // The textless render is made only when some probe needs it.
    const auto textless = anyPainted ? render (root, options.scale, false) : Snapshot {};

    std::vector<Finding> findings;
    findings.reserve (probes.size());

    for (const auto& probe : probes)
    {
        Finding finding;
        finding.description = probe.description;
        finding.threshold = probe.threshold;

        if (auto* component = probe.component)
        {
            auto textArea = probe.textArea;

            // An empty text area falls back to the whole component, and an empty sample area falls
            // back to the text area.
            if (textArea.getWidth() < 1 || textArea.getHeight() < 1)
                textArea = component->getLocalBounds();

            auto sampleArea = probe.sampleArea;

            if (sampleArea.getWidth() < 1 || sampleArea.getHeight() < 1)
                sampleArea = textArea;

            // Both renders have the same size, so an area clipped to the snapshot also fits the
            // textless one.
            finding.background = backgroundIn (probe.painted ? textless : snapshot,
                                               pixelArea (root, *component, sampleArea, options.scale, snapshot));

            // When no background was found, ratio and ink keep the Finding's defaults.
            if (finding.background.getAlpha() != 0)
            {
                const auto textPixels = pixelArea (root, *component, textArea, options.scale, snapshot);
                // Glyph pixels repeat a few anti-aliasing levels, so each colour is rated once.
                std::unordered_map<juce::uint32, double> rated;

                for (int y = textPixels.getY(); y < textPixels.getBottom(); ++y)
                {
                    for (int x = textPixels.getX(); x < textPixels.getRight(); ++x)
                    {
                        const auto argb = snapshot.at (x, y);
                        auto [it, isNew] = rated.try_emplace (argb, 0.0);

                        if (isNew)
                            it->second = ratio (juce::Colour (argb), finding.background);

                        // The highest ratio of any pixel in the text area wins, so the ink
                        // reported is the colour that stands out most from the background.
                        if (it->second > finding.ratio)
                        {
                            finding.ratio = it->second;
                            finding.ink = juce::Colour (argb);
                        }
                    }
                }
            }
        }

        findings.push_back (finding);
    }

    return findings;
}

int report (const juce::String& title, const std::vector<Finding>& findings, bool onlyFailures)
{
    int failures = 0;

    for (const auto& finding : findings)
    {
        // The 1e-9 margin lets a ratio that equals the threshold up to rounding pass.
        const bool passes = finding.threshold <= finding.ratio + 1e-9;

        if (! passes)
            ++failures;

        // Failures are counted even when passes are not printed.
        if (passes && onlyFailures)
            continue;

        // Colours print as six hex digits, with alpha masked off.
        std::printf ("%-12s %-48s %6.2f %5.2f  %s  bg #%06x ink #%06x\n",
                     title.toRawUTF8(),
                     finding.description.toRawUTF8(),
                     finding.ratio,
                     finding.threshold,
                     passes ? "PASS" : "FAIL",
                     (unsigned int) (finding.background.getARGB() & 0xffffffu),
                     (unsigned int) (finding.ink.getARGB() & 0xffffffu));
        // Flushed after each line.
        std::fflush (stdout);
    }

    return failures;
}

} // namespace vexo_ui::contrast
