#pragma once

#include "fine_adjust.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvane
{

// A slider that Shift-drags and Shift-wheels a tenth as far; a double-click or an Alt-click still
// resets it.
class FineSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        drag.start (e.position.x, e.position.y);
        juce::Slider::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        drag.move (e.position.x, e.position.y, e.mods.isShiftDown());
        juce::Slider::mouseDrag (e.withNewPosition (juce::Point<float> (drag.seenX, drag.seenY)));
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        auto turned = wheel;
        if (e.mods.isShiftDown())
        {
            turned.deltaX *= fine::ratio;
            turned.deltaY *= fine::ratio;
        }
        juce::Slider::mouseWheelMove (e, turned);
    }

private:
    fine::DragTracker drag;
};

} // namespace quelvane
