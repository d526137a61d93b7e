#pragma once

#include "render_options.h"

#include <functional>

namespace quelvane::render
{

// Runs the real processor over the input and writes the output; returns an error message, or an
// empty string on success. Nothing is left at the output path when it fails.
juce::String renderOffline (const Options& options, const std::function<void (double)>& progress);

} // namespace quelvane::render
