#pragma once

// What the three tools share about their command lines: one parser (CLI11), the version line, and
// finding a factory program by number or name.
#include "factory_programs.h"

#include <CLI/CLI.hpp>
#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace quelvane::tools
{

constexpr int usageStatus = 2;

// --help and --version are the tool's own, so its help text is printed as written; a repeated
// option keeps its last value; an option the tool does not know is reported in the tool's words.
class CommandLine
{
public:
    explicit CommandLine (const std::string& toolName)
        : app ("", toolName)
    {
        app.set_help_flag();
        app.allow_extras();
        app.option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);
        app.add_flag ("-h,--help", help);
        app.add_flag ("--version", version);
    }

    // An option taking one value; `--name VALUE` and `--name=VALUE` alike.
    CLI::Option* value (const std::string& name, std::string& into) { return app.add_option (name, into); }

    // An option that may be given again and again, each time with one value.
    CLI::Option* values (const std::string& name, std::vector<std::string>& into)
    {
        return app.add_option (name, into)->allow_extra_args (false)->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);
    }

    CLI::Option* flag (const std::string& name, bool& into) { return app.add_flag (name, into); }

    // Words that are not options, in the order typed.
    void words (std::vector<std::string>& into)
    {
        app.add_option ("words", into)->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);
    }

    // An empty string when the arguments parse, else what is wrong.
    juce::String parse (const juce::StringArray& args)
    {
        std::vector<std::string> argv { app.get_name() };
        for (const auto& arg : args)
            argv.push_back (arg.toStdString());
        std::vector<char*> pointers;
        for (auto& word : argv)
            pointers.push_back (word.data());
        try
        {
            app.parse (static_cast<int> (pointers.size()), pointers.data());
        }
        catch (const CLI::ArgumentMismatch& e)
        {
            // "--block: 1 required TEXT missing", or a flag given a value it cannot take.
            const juce::String what (e.what());
            const auto name = what.upToFirstOccurrenceOf (":", false, false);
            if (what.contains ("required") && name.startsWith ("-"))
                return "option " + name + " needs a value";
            return what;
        }
        catch (const CLI::ParseError& e)
        {
            return e.what();
        }
        for (const auto& extra : app.remaining())
            if (extra != "--")
                return "unknown option " + juce::String (extra) + " (see --help)";
        return {};
    }

    bool wantsHelp() const { return help; }
    bool wantsVersion() const { return version; }

private:
    CLI::App app;
    bool help = false, version = false;
};

// "quelvane-render 1.0.2", as --version prints it.
inline juce::String versionLine (const juce::String& toolName)
{
    return toolName + " " + QUELVANE_VERSION_STRING;
}

// A factory program by its number (0 to count - 1) or its name in any case.
inline std::optional<int> factoryProgramFor (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isNotEmpty() && trimmed.length() <= 2 && trimmed.containsOnly ("0123456789"))
    {
        const int index = trimmed.getIntValue();
        if (index < factoryProgramCount)
            return index;
    }
    for (int i = 0; i < factoryProgramCount; ++i)
        if (trimmed.equalsIgnoreCase (factoryPrograms()[i].name))
            return i;
    return std::nullopt;
}

} // namespace quelvane::tools
