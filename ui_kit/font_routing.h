#pragma once

#include "vexo_look_and_feel.h"

namespace vexo_ui
{

// The framework looks up any font it is not handed a typeface for (the text of combo boxes, pop-up
// menus, slider value boxes) through the process's default look-and-feel, and caches the answer by
// font name. While one of these lives, that lookup is answered by the given look, so the theme's
// family reaches the framework's own widgets too. The newest one wins; the cache is emptied on
// both ends so no typeface of another theme lingers.
class ScopedFontRouting
{
public:
    explicit ScopedFontRouting (VexoLookAndFeel& look);
    ~ScopedFontRouting();

    // After a theme change: the cached lookups hold the old family.
    static void forgetCachedTypefaces();
    // And the labels under a component hold fonts already resolved: give them fresh ones of the same
    // size and style, looked up again.
    static void refreshLabelFonts (juce::Component& root);

    ScopedFontRouting (const ScopedFontRouting&) = delete;
    ScopedFontRouting& operator= (const ScopedFontRouting&) = delete;

private:
    VexoLookAndFeel& look;
    juce::WeakReference<juce::LookAndFeel> previous;
};

} // namespace vexo_ui
