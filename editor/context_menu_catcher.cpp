/*
 * Claims a point only while a popup-menu button is down and no text editor lies below; mouseDown
 * then hands the screen position to the menu callback.
 */
#include "context_menu_catcher.h"

namespace quelvane
{

ContextMenuCatcher::ContextMenuCatcher (std::function<void (juce::Point<int>)> show) : showMenu (std::move (show)) {}

bool ContextMenuCatcher::hitTest (int x, int y)
{
    // The parent's getComponentAt calls this hitTest again below; the flag makes that nested call
    // miss, so the search finds what lies underneath.
    if (testing)
        return false;
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (! mods.isAnyMouseButtonDown() || ! mods.isPopupMenu())
        return false;
    // Asks the parent what lies below, with this catcher out of the way for the question.
    testing = true;
    auto* under = getParentComponent() != nullptr ? getParentComponent()->getComponentAt (x + getX(), y + getY()) : nullptr;
    bool inTextField = false;
    for (auto* c = under; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            inTextField = true;
    testing = false;
    return ! inTextField;
}

void ContextMenuCatcher::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && showMenu != nullptr)
        showMenu (e.getScreenPosition());
}

} // namespace quelvane
