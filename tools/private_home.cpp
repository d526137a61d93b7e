#include "private_home.h"

#include <cstdlib>

namespace quelvane::tools
{

// A random name, not the next free one: tools run side by side in the tests, and two could be
// handed the same free name before either created it.
PrivateHome::PrivateHome()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelvane-home-" + juce::Uuid().toString()))
{
    folder.createDirectory();
    if (const char* home = std::getenv ("HOME"))
    {
        previous = juce::String::fromUTF8 (home);
        hadPrevious = true;
    }
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

PrivateHome::~PrivateHome()
{
    if (hadPrevious)
        setenv ("HOME", previous.toRawUTF8(), 1);
    else
        unsetenv ("HOME");
    folder.deleteRecursively();
}

} // namespace quelvane::tools
