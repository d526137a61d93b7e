#pragma once

#include "render_options.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace quelvane::render
{

// Runs the real processor over the input and writes the output; returns an error message, or an
// empty string on success. Nothing is left at the output path when it fails.
juce::String renderOffline (const Options& options, const std::function<void (double)>& progress);

// Reads a whole WAV stream as the renderer reads its input and sidechain files: mono or stereo, a
// rate from 8 to 768 kHz. Returns an error message naming `file`, or an empty string with the
// samples and rate set.
juce::String readWavStream (std::unique_ptr<juce::InputStream> stream, const juce::File& file,
                            juce::AudioBuffer<float>& samples, double& sampleRate);

} // namespace quelvane::render
