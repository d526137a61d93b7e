#pragma once

#include <juce_core/juce_core.h>

namespace quelvane::tools
{

// The editor keeps the user's zoom and skin in the user's settings file and finds it from HOME. The
// tools that open it point HOME at a folder of their own while they live, so looking at the window
// never changes what the user chose.
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

private:
    juce::File folder;
    juce::String previous;
    bool hadPrevious = false;
};

} // namespace quelvane::tools
