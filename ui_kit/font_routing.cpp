/*
 * Makes the given theme's look the process-wide default while the object lives. On destruction it
 * restores the previous default only if no later routing replaced it, and it empties the typeface
 * cache at both ends. refreshLabelFonts walks a component tree and rebuilds each label's font so
 * that it is looked up again.
 */
#include "font_routing.h"

#include "font_options.h"

namespace vexo_ui
{

ScopedFontRouting::ScopedFontRouting (VexoLookAndFeel& lookToUse)
    : look (lookToUse), previous (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Emptied after the swap, so the next lookup goes through the new look instead of a cached
    // typeface.
    forgetCachedTypefaces();
}

ScopedFontRouting::~ScopedFontRouting()
{
    // Another routing may have taken over since; then it keeps the lookups.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel (previous.get());
    forgetCachedTypefaces();
}

void ScopedFontRouting::forgetCachedTypefaces()
{
    juce::Typeface::clearTypefaceCache();
}

void ScopedFontRouting::refreshLabelFonts (juce::Component& root)
{
    if (auto* label = dynamic_cast<juce::Label*> (&root))
    {
        const auto font = label->getFont();
        // Rebuilding from only the height and style drops the typeface the label had resolved, so
        // it is looked up afresh.
        label->setFont (makeFont (font.getHeight(), font.getStyleFlags()));
    }
    for (auto* child : root.getChildren())
        refreshLabelFonts (*child);
}

} // namespace vexo_ui
