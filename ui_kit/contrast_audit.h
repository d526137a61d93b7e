#pragma once

#include "contrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vexo_ui::contrast
{

// An audit of a window's text contrast, measured on what is really drawn rather than on the
// colours a widget asks for: a label over a gradient or a translucent panel is judged by the
// pixels behind it. It only reads and paints components. Message thread only.

struct Options
{
    float scale = 1.0f; // pixels per logical unit of the rendered snapshot
    double normalThreshold = 4.5; // ordinary text, links and buttons
    double largeThreshold = 3.0; // text of 24 units, or 18.66 bold, and up
    bool includeDisabled = false; // disabled widgets are exempt unless asked for
    std::function<bool (const juce::Component&)> skip; // true leaves a whole subtree out
};

struct Probe
{
    juce::String description;
    juce::Component* component = nullptr; // not owned; null gives a finding at ratio 1
    juce::Rectangle<int> textArea; // in the component's coordinates; empty = all of it
    juce::Rectangle<int> sampleArea; // where the background is sampled; empty = textArea
    double threshold = 4.5;
    // A text the component paints itself: its background is sampled in the picture drawn without
    // any text, so the glyphs of a small bold word or a letter on a small disc cannot outnumber it.
    bool painted = false;
};

struct Finding
{
    juce::String description;
    double ratio = 1.0;
    double threshold = 0.0;
    juce::Colour background; // transparent black when nothing opaque lies behind
    juce::Colour ink; // the pixel that gave the ratio; transparent black when none
};

// Every visible widget under the root that shows text, in depth-first order, back to front.
std::vector<Probe> collectWidgetProbes (juce::Component& root, const Options& options);

// Every text the visible components under the root (the root included) draw themselves rather than
// through a label or button: captions, lamp and meter texts, pop-up menu items and headers. One probe
// per run of glyphs, in walk order, named "text '...'" with the component's suffix. Disabled and
// skipped subtrees are left out as for widgets, and so are pop-up menu items that cannot be chosen.
std::vector<Probe> collectPaintedTextProbes (juce::Component& root, const Options& options);

// Renders the root once and gives one finding per probe, in the probes' order.
std::vector<Finding> measure (juce::Component& root, const std::vector<Probe>& probes,
                              const Options& options);

// Prints a table line per finding (failures only when asked) to standard output and returns the
// number of failures either way.
int report (const juce::String& title, const std::vector<Finding>& findings, bool onlyFailures);

} // namespace vexo_ui::contrast
