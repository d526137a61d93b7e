#pragma once

#include "plate_editor.h"
#include "quelvane_processor.h"
#include "processor_test_support.h"
#include "message_loop.h"
#include "ui_kit_test_support.h"
#include "unique_temporary_path.h"
#include "vexo_look_and_feel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace quelvane::testing
{

// Counts what a host sees of each parameter: gesture begins and ends, and value changes.
class HostRecorder : private juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    struct Counts
    {
        int begins = 0, ends = 0, changes = 0;
    };

    Counts of (const juce::String& id) const
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->paramID == id)
                if (auto found = counts.find (parameter->getParameterIndex()); found != counts.end())
                    return found->second;
        return {};
    }

    void clear() { counts.clear(); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[index].changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++counts[index].begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++counts[index].ends; }

    juce::AudioProcessor& processor;
    std::map<int, Counts> counts;
};

// A component's own picture, renewed only where a repaint asks, as a window's would be; it notes
// the areas asked for.
struct KeptPicture : juce::CachedComponentImage
{
    explicit KeptPicture (juce::Component& c) : owner (c) {}
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> stale;
    juce::RectangleList<int> asked; // since the test last looked

    void paint (juce::Graphics& g) override
    {
        if (! image.isValid())
        {
            image = juce::Image (juce::Image::ARGB, owner.getWidth(), owner.getHeight(), true, juce::SoftwareImageType());
            stale = owner.getLocalBounds();
        }
        if (! stale.isEmpty())
        {
            juce::Graphics ig (image);
            ig.reduceClipRegion (stale);
            ig.getInternalContext().setFill (juce::Colours::transparentBlack); // cleared under the clip
            ig.getInternalContext().fillRect (owner.getLocalBounds(), true);
            ig.getInternalContext().setFill (juce::Colours::black);
            owner.paintEntireComponent (ig, true);
            stale.clear();
        }
        g.drawImageAt (image, 0, 0);
    }
    bool invalidateAll() override
    {
        stale = owner.getLocalBounds();
        asked.add (owner.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        stale.add (area);
        asked.add (area);
        return true;
    }
    void releaseResources() override { image = {}; }
};

// A component tree drawn in a theme: the look is set on a parent that holds the component.
class ThemedHost : public juce::Component
{
public:
    explicit ThemedHost (const vexo_ui::ThemeDescriptor& theme = vexo_ui::defaultTheme()) : look (theme)
    {
        setLookAndFeel (&look);
    }
    ~ThemedHost() override
    {
        removeAllChildren();
        setLookAndFeel (nullptr);
    }

    void hold (juce::Component& child, juce::Rectangle<int> bounds)
    {
        setSize (std::max (getWidth(), bounds.getRight()), std::max (getHeight(), bounds.getBottom()));
        addAndMakeVisible (child);
        child.setBounds (bounds);
    }

    vexo_ui::VexoLookAndFeel look;
};

// Puts a component in a real window on the virtual display while it lives: accessibility handlers
// and keyboard focus need a window. A plain application window: the bare X server has no window
// manager, so window types it would define are missing.
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& c) : component (c)
    {
        component.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
        component.setVisible (true);
    }
    ~OnDesktop() { component.removeFromDesktop(); }

private:
    juce::Component& component;
};

// Synthetic mouse input, delivered straight to a component as the framework would.
struct Mouse
{
    explicit Mouse (juce::Component& c) : target (c) {}

    juce::Component& target;
    juce::Point<float> downAt;
    juce::Time downTime = juce::Time::getCurrentTime();

    juce::MouseEvent event (juce::Point<float> at, int clicks = 1, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                            bool dragged = false) const
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target,
                 juce::Time::getCurrentTime(), downAt, downTime, clicks, dragged };
    }

    void down (juce::Point<float> at, int clicks = 1, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = at;
        target.mouseDown (event (at, clicks, mods));
    }
    void drag (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        target.mouseDrag (event (at, 1, mods, true));
    }
    void up (juce::Point<float> at, bool dragged = true)
    {
        target.mouseUp (event (at, 1, juce::ModifierKeys(), dragged));
    }
};

// A processor whose window keeps its per-user settings and presets under a home of the test's own
// (the framework finds the user's folders from HOME), removed afterwards.
struct WindowInPrivateHome : ::testing::Test
{
    juce::File home = quelvane::test::uniqueTemporaryPath ("quelvane-home");
    std::string realHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    std::unique_ptr<QuelvaneProcessor> processor;

    void SetUp() override
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<QuelvaneProcessor>();
    }
    void TearDown() override
    {
        processor.reset();
        setenv ("HOME", realHome.c_str(), 1);
        home.deleteRecursively();
    }

    std::unique_ptr<PlateEditor> open() { return std::make_unique<PlateEditor> (*processor); }
};

} // namespace quelvane::testing
