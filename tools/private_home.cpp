#include "private_home.h"

#include <cstdlib>

namespace quelvane::tools
{

PrivateHome::PrivateHome()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quelvane-home", {}))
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
