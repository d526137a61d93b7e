#pragma once

#include "theme_descriptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <initializer_list>

namespace vexo_ui
{

// The editor's look: the current theme's colours on the framework's colour IDs, knobs in the
// theme's style, toggles, and every font from the theme's embedded family.
class VexoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit VexoLookAndFeel (ThemeDescriptor theme = defaultTheme());

    // Replaces the whole theme. Labels that hold their own colours are the caller's to recolour.
    void setTheme (ThemeDescriptor newTheme);
    const ThemeDescriptor& theme() const noexcept { return current; }

    void applyColours();

    // A font in the theme's family. Components ask for this rather than a named font, because the
    // framework resolves names through the default look-and-feel only, not this one.
    juce::Font themeFont (float height, bool bold = false);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    // Dialogs: the theme's font, and an icon that stays inside the box.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    // A knob's value text in the theme's font, at the height its owner chose (the slider's property
    // "valueTextHeight"), never squeezed: the owner sizes the box to fit.
    juce::Label* createSliderTextBox (juce::Slider&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 10; }
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override { return 4.0f; }
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

private:
    ThemeDescriptor current;
    std::array<juce::Typeface::Ptr, 6> typefaces;
    std::array<juce::Typeface::Ptr, 6> boldTypefaces;
};

// The theme a component draws in: its look-and-feel's, or the default outside the kit's.
const ThemeDescriptor& themeFor (const juce::Component& component);

// The theme's font for a component; the framework's default font outside the kit's look-and-feel.
juce::Font themeFont (const juce::Component& component, float height, bool bold = false);

// A card: a surface-filled rounded rectangle with a one-pixel outline inside its area.
void drawCard (juce::Graphics&, const ThemeDescriptor&, juce::Rectangle<int> area, float cornerSize);

// Which embedded family a theme's font key means (0..5; unknown keys mean Hanken Grotesk).
int fontFamilyIndex (const juce::String& fontFamily) noexcept;

// The switched-on toggle fill: the accent darkened until white text on it reaches 5:1, at most 24
// steps.
juce::Colour toggleOnFill (juce::Colour accent) noexcept;

// The combo box arrow: the accent where it reaches 3:1 on the surface, the text colour otherwise.
juce::Colour comboArrowColour (const ThemeDescriptor& theme) noexcept;

// The first ink that reads 4.5:1 on the background, else whichever reads best (the earlier on a tie).
juce::Colour firstReadable (std::initializer_list<juce::Colour> inks, juce::Colour background) noexcept;

// Text on an accent fill (a highlighted menu item, a selected segment): white where it reads, else the
// theme's strong text or its background, so a light accent such as Nightwire's cyan takes dark text.
juce::Colour inkOnFill (juce::Colour fill, const ThemeDescriptor& theme) noexcept;

} // namespace vexo_ui
