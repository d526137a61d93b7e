/*
 * Command-line entry point of the offline renderer. It installs interrupt cleanup, parses the
 * arguments, and answers help, version and list requests directly. Otherwise it runs renderOffline
 * with a progress bar on standard error. Parse and render errors go to standard error prefixed
 * with the tool name, and their status becomes the exit status.
 */
#include "command_line.h"
#include "offline_render.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

int main (int argc, char* argv[])
{
    using namespace quelvane::render;

    // Installed before any work, so an interrupt at any later point finds the handler in place.
    removeUnfinishedFilesOnInterrupt();
    // Keeps the framework initialised until main returns.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseOptions (args);
    if (! parsed.options)
    {
        std::fprintf (stderr, "quelvane-render: %s\n", parsed.error.toRawUTF8());
        // The status comes from parsing: usage errors and missing folders carry different codes.
        return parsed.status;
    }
    if (parsed.options->showHelp)
    {
        std::fputs (helpText().toRawUTF8(), stdout);
        return exitStatus::success;
    }
    if (parsed.options->showVersion)
    {
        std::printf ("%s\n", quelvane::tools::versionLine ("quelvane-render").toRawUTF8());
        return exitStatus::success;
    }
    // Both lists can be asked for in one run. Parameters are printed first.
    if (parsed.options->listParameters || parsed.options->listPrograms)
    {
        if (parsed.options->listParameters)
            std::fputs (parameterList().toRawUTF8(), stdout);
        if (parsed.options->listPrograms)
            std::fputs (programList().toRawUTF8(), stdout);
        return exitStatus::success;
    }

    // The bar is drawn only on a terminal, so redirected stderr stays free of carriage-return
    // lines.
    const bool terminal = isatty (fileno (stderr)) != 0;
    int lastPercent = -1;
    auto progress = [&] (double fraction) {
        // Truncates and skips repeats. For fraction 0.537, percent is 53 and filled is 53 × 40 /
        // 100 = 21 hashes followed by 19 spaces.
        const int percent = static_cast<int> (fraction * 100.0);
        if (! terminal || percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        // %.*s takes the first filled characters of the 40 hashes, and \r redraws the same line.
        std::fprintf (stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", width - filled, "", percent);
        std::fflush (stderr);
    };

    const auto result = renderOffline (*parsed.options, progress);
    // Ends the bar's line only if a bar was drawn.
    if (terminal && lastPercent >= 0)
        std::fputc ('\n', stderr);
    // Warnings are printed even when the render failed, before the error.
    for (const auto& warning : result.warnings)
        std::fprintf (stderr, "quelvane-render: warning: %s\n", warning.toRawUTF8());
    if (result.status != exitStatus::success)
    {
        std::fprintf (stderr, "quelvane-render: %s\n", result.error.toRawUTF8());
        return result.status;
    }
    // Standard output holds the audio itself.
    if (! parsed.options->outputToStdout)
        std::printf ("Wrote %s\n", parsed.options->output.getFullPathName().toRawUTF8());
    return exitStatus::success;
}
