#pragma once

#include "fine_adjust.h"
#include "motion_feedback.h"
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

using plate::PlateHandle;

// The focused band's plate drawn large in its metal, with draggable driver, pickup and water pool
// handles; the water sloshes and the pickups circle as the audio thread reports.
class PlateView : public juce::Component, public juce::SettableTooltipClient
{
public:
    using SloshSource = std::function<void (float& position, float& depth)>;
    using OrbitSource = std::function<float()>;

    explicit PlateView (juce::AudioProcessorValueTreeState& parameters);
    ~PlateView() override;

    // Ignored outside 0-3; ends a drag in progress.
    void setBand (int band);
    int band() const noexcept { return focusedBand; }

    // Read when a drag starts and as it goes: while set, a drag moves the same handle on all plates.
    bool linkPlates = false;

    void setSloshSource (SloshSource source);
    void setOrbitSource (OrbitSource source);

    bool isDragging() const noexcept { return dragged != PlateHandle::None; }
    PlateHandle draggedHandle() const noexcept { return dragged; }
    // For the link switch flipped mid-drag: one gesture per parameter of the other plates.
    void openLinkedGestures();
    void closeLinkedGestures();

    plate::Rect plateBounds() const noexcept;
    plate::Point handlePosition (PlateHandle handle) const noexcept;

    // The handle under a point of the view, or none.
    PlateHandle handleAt (juce::Point<float> position) const noexcept;
    // Each handle says what it is; elsewhere the view's own text.
    juce::String tooltipAt (juce::Point<float> position) const;
    juce::String getTooltip() override { return tooltipAt (getMouseXYRelative().toFloat()); }
    void setTooltip (const juce::String& newTooltip) override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override { ticksToShownCheck = 0; }
    void visibilityChanged() override { ticksToShownCheck = 0; }
    // One tick of the window's display clock (about 30 a second): the highlight travels, water and
    // pickups follow the published motion, and the view draws again only when its picture changed.
    void tick();

    // Where the animation is now.
    struct Motion
    {
        float sloshPosition = 0.5f;
        float sloshDepth = 0.75f;
        float orbitPhase = 0.0f;
        float slowPhase = 0.0f;
        float fastPhase = 0.0f;
        float stiffnessFlash = 0.0f;
    };
    const Motion& motion() const noexcept { return animation; }
    // Ticks that changed what the view shows, each one repaint; the others draw nothing.
    int changedTicks() const noexcept { return changes; }

    // The render cache, for tests and benchmarks: how often it was built and what it holds.
    int cacheBuilds() const noexcept { return cache.builds; }
    const juce::Path& cachedOutline() const noexcept { return cache.outline; }
    const juce::Path& cachedGrain() const noexcept { return cache.grain; }
    const juce::Image& cachedTexture() const noexcept { return cache.texture; }

private:
    // Until the parameters' first values arrive: their defaults.
    struct Values
    {
        static constexpr float initial (BandField field) { return bandParameter (0, field).row().defaultValue; }
        using F = BandField;

        float decay = param::decay.row().defaultValue;
        float size = initial (F::size), stiffness = initial (F::stiffness), shape = initial (F::shape);
        float driverX = initial (F::driverX), driverY = initial (F::driverY);
        float pickLX = initial (F::pickLX), pickLY = initial (F::pickLY), pickRX = initial (F::pickRX), pickRY = initial (F::pickRY);
        float waterX = initial (F::waterX), waterY = initial (F::waterY);
        float water = initial (F::water), orbit = initial (F::orbit), bandDecay = initial (F::decay);
        int material = 0;
    };

    struct RenderCache
    {
        bool valid = false;
        int builds = 0;
        plate::Rect rect;
        juce::Colour background; // the card's, under the body
        float stiffness = 0.0f;
        int material = -1;
        int band = -1;

        juce::Image texture;
        plate::Rect textureRect;
        int textureMaterial = -1, textureBand = -1;
        juce::Path outline, grain;
        juce::ColourGradient face, edge, sheen, highlight;

        // The same, ready to draw: below the highlight (shadow, edges, face, sheen, grain) and above
        // it (the patina), at the pixel scale they were drawn for; the rim and glow as filled shapes.
        vexo_ui::RasterLayer body, patina;
        juce::Path rim, glow;
        float glowWidth = -1.0f;

        // The pickups' dashed orbit rings, for the mount and radius they were stroked for.
        struct Ring
        {
            plate::Point mount;
            float radius = -1.0f;
            juce::Path wide, narrow;
        };
        std::array<Ring, 2> rings;
    };

    struct HandleParameters
    {
        juce::RangedAudioParameter* x = nullptr;
        juce::RangedAudioParameter* y = nullptr;
    };

    std::unique_ptr<juce::ParameterAttachment> attach (const juce::String& id, std::function<void (float)> store);
    HandleParameters parametersOf (int band, PlateHandle handle) const;
    // The highlight's half width and centre for this plate, as painted.
    float highlightHalfWidth (plate::Rect rect, float stiffness) const noexcept;
    float highlightCentre (plate::Rect rect, const Motion&) const noexcept;
    bool highlightMoved (plate::Rect rect) const noexcept;
    // The plate with all it draws around it: the shadow's widest stroke, moved (1, 5), and the edge
    // moved 4 down.
    static juce::Rectangle<int> plateArea (plate::Rect rect);
    // Repaints where the water's blob and the pickups' orbit dots are drawn for this motion.
    void repaintMovingParts (plate::Rect rect, const Motion&, bool water, bool orbit);
    bool onScreen();
    void endDrag();
    void writePosition (const HandleParameters&, plate::Point position);
    void rebuildCacheIfNeeded (plate::Rect rect, juce::Colour background, float pixelScale);
    void renderLayers (float pixelScale);
    void paintHandles (juce::Graphics&, plate::Rect, juce::Colour ink) const;
    void paintWater (juce::Graphics&, plate::Rect, juce::Colour ink, juce::Colour water) const;

    juce::AudioProcessorValueTreeState& tree;
    int focusedBand = -1;
    Values values;
    std::unique_ptr<juce::ParameterAttachment> decayAttachment;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> bandAttachments;
    bool sendingInitialUpdates = false;

    PlateHandle dragged = PlateHandle::None;
    fine::DragTracker pointer;
    HandleParameters draggedParameters;
    std::vector<HandleParameters> linkedParameters;
    bool linkedOpen = false;

    SloshSource sloshSource;
    OrbitSource orbitSource;
    Motion animation;
    // What the picture shows of the motion: a tick moves it on where the pixels would change, and
    // repaints just there.
    Motion shown;
    int changes = 0;
    bool onScreenNow = false;
    int ticksToShownCheck = 0;

    RenderCache cache;
    juce::String placementHelp;
};

// The editor's motion callbacks: the values the audio thread publishes, read without a lock.
void followPublishedMotion (PlateView& view, const MotionFeedback& feedback);

} // namespace quelvane
