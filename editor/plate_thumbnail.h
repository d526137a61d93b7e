#pragma once

#include "parameter_catalogue.h"
#include "plate_geometry.h"
#include "plate_look.h"
#include "raster_layer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quelvane
{

// One band's card in the row above the plate view: a miniature of its plate, its decay and level
// trims, mute, solo and the metal menu. A click on a sounding plate's card asks to focus it.
class PlateThumbnail : public juce::Component, public juce::SettableTooltipClient
{
public:
    PlateThumbnail (juce::AudioProcessorValueTreeState& parameters, int band);
    ~PlateThumbnail() override;

    // Also after a theme change.
    void refreshColours();

    // A plate the plate count switches off shows "OFF" and ignores the mouse and keys.
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    // Whether the plate is heard: not muted, and soloed or no plate soloed. A silent plate's miniature
    // is veiled, as an inactive one's is, more.
    bool isHeard() const noexcept;
    static constexpr float silentVeil = 0.5f, offVeil = 0.6f; // alpha of the surface laid over the miniature

    // The band's frequency range, "20 Hz-250 Hz"; empty for an inactive plate.
    void setRangeText (const juce::String& text);
    const juce::String& rangeText() const noexcept { return range; }

    // Set by the editor, which repaints.
    bool focused = false;
    bool linked = false;

    std::function<void()> onClick;

    juce::TextButton muteButton { "M" };
    juce::TextButton soloButton { "S" };
    juce::ComboBox materialBox;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The plate miniature alone, its patina drawn at the given opacity, its face under a veil of the
    // surface at the given alpha (the handles stay clear).
    void paintMiniature (juce::Graphics&, float textureOpacity, float veil = 0.0f);

    int cacheBuilds() const noexcept { return cache.builds; }

private:
    // Until the parameters' first values arrive: their defaults.
    struct Values
    {
        static constexpr float initial (BandField field) { return bandParameter (0, field).row().defaultValue; }
        using F = BandField;

        float shape = initial (F::shape), size = initial (F::size);
        float driverX = initial (F::driverX), driverY = initial (F::driverY);
        float pickLX = initial (F::pickLX), pickLY = initial (F::pickLY), pickRX = initial (F::pickRX), pickRY = initial (F::pickRY);
        float water = initial (F::water), waterX = initial (F::waterX), waterY = initial (F::waterY);
        float orbit = initial (F::orbit), stiffness = initial (F::stiffness);
        float bandDecay = initial (F::decay), level = initial (F::level);
        int material = 0;
    };

    struct RenderCache
    {
        bool valid = false;
        int builds = 0;
        plate::Rect rect;
        juce::Colour background;
        int material = -1;
        float stiffness = 0.0f;

        juce::ColourGradient face, edge, highlight;
        juce::Image texture;
        juce::Path outline, grain;

        // All of the above drawn once at the device's pixel scale and patina opacity, blitted by each paint.
        vexo_ui::RasterLayer miniature;
        float miniatureOpacity = -1.0f;
    };

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void rebuildCacheIfNeeded (plate::Rect rect, juce::Colour background);
    void paintTrimRow (juce::Graphics&, const char* label, float y, float fraction);
    juce::String bandName() const;

    const int band;
    Values values;
    bool active = true;
    bool muted = false;
    std::array<bool, 4> soloed {}; // every band's, so a card knows another is soloed
    juce::String range;
    juce::Colour bandColour;
    RenderCache cache;

    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
    std::unique_ptr<juce::ButtonParameterAttachment> muteAttachment, soloAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> materialAttachment;
};

} // namespace quelvane
