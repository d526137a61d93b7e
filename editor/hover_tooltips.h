#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelvane
{

// The window's tooltips, there only while the pointer is over it. A tooltip window asks the display
// server where the pointer is about eighteen times a second, a round trip each time; a window no one
// points at need not pay for that.
class HoverTooltips
{
public:
    HoverTooltips (juce::Component& window, int delayMs) : owner (window), delay (delayMs) {}

    // Reads only what the last mouse event left behind, so it costs nothing to call often.
    void follow()
    {
        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        const bool over = under != nullptr && (under == &owner || owner.isParentOf (under));
        if (over && tips == nullptr)
        {
            tips = std::make_unique<juce::TooltipWindow> (&owner, delay);
            tips->setName ("tooltip");
        }
        else if (! over && tips != nullptr)
        {
            tips.reset();
        }
    }

    bool active() const noexcept { return tips != nullptr; }

private:
    juce::Component& owner;
    int delay;
    std::unique_ptr<juce::TooltipWindow> tips;
};

} // namespace quelvane
