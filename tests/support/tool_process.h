#pragma once

#include <juce_core/juce_core.h>

namespace quelvane::testing
{

struct ToolRun
{
    int exitCode = -1; // -1 when it could not be started
    juce::String output; // standard output and error together
};

// Runs one of the built command-line tools as a user would, and waits up to two minutes.
inline ToolRun runTool (const juce::String& tool, const juce::StringArray& args)
{
    juce::StringArray command { tool };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return { static_cast<int> (process.getExitCode()), output };
}

} // namespace quelvane::testing
