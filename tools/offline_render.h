#pragma once

#include "render_options.h"

#include <functional>

namespace quelvane::render
{

struct RenderResult
{
    juce::String error; // empty on success
    int status = exitStatus::success;
    juce::StringArray warnings; // what the user may not have meant, though the render went on
};

// Runs the real processor over the input and writes the output. Nothing is left at the output
// path when it fails; nothing at all is written when something typed is wrong.
RenderResult renderOffline (const Options& options, const std::function<void (double)>& progress);

// One line per parameter in the order hosts list them: id, name, range with unit, default.
juce::String parameterList();

// One line per factory program: number and name.
juce::String programList();

// Makes SIGINT, SIGTERM and SIGHUP remove a half-written file before ending the process by the
// same signal. A signal the caller ignores stays ignored.
void removeUnfinishedFilesOnInterrupt();

} // namespace quelvane::render
