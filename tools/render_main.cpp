#include "offline_render.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = quelvane::render::parseOptions (args);
    if (! parsed.options)
    {
        std::fprintf (stderr, "quelvane-render: %s\n", parsed.error.toRawUTF8());
        return 2;
    }
    if (parsed.options->showHelp)
    {
        std::fputs (quelvane::render::helpText().toRawUTF8(), stdout);
        return 0;
    }

    const bool terminal = isatty (fileno (stderr)) != 0;
    int lastPercent = -1;
    auto progress = [&] (double fraction)
    {
        const int percent = static_cast<int> (fraction * 100.0);
        if (! terminal || percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        std::fprintf (stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", width - filled, "", percent);
        std::fflush (stderr);
    };

    const auto error = quelvane::render::renderOffline (*parsed.options, progress);
    if (terminal && lastPercent >= 0)
        std::fputc ('\n', stderr);
    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "quelvane-render: %s\n", error.toRawUTF8());
        return 1;
    }
    std::printf ("Wrote %s\n", parsed.options->output.getFullPathName().toRawUTF8());
    return 0;
}
