#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quelvane
{

// Lies over the whole window and takes right-clicks, outside text fields, for the window's menu;
// every other click passes through to what lies below.
class ContextMenuCatcher : public juce::Component
{
public:
    explicit ContextMenuCatcher (std::function<void (juce::Point<int> screenPosition)> showMenu);

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    std::function<void (juce::Point<int>)> showMenu;
    bool testing = false;
};

} // namespace quelvane
