#pragma once

#include <juce_core/juce_core.h>

namespace quelvane::test
{

// A path under the temporary folder that no other test process is handed. getNonexistentChildFile
// alone is not enough when tests run in parallel: two processes can be given the same free name
// before either creates it, and then use, and delete, each other's files.
inline juce::File uniqueTemporaryPath (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-" + juce::Uuid().toString());
}

} // namespace quelvane::test
