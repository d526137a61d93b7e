// The update endpoint's answer and the version comparison: any body gives one of the three outcomes,
// consistent with the comparison, which itself never calls two versions newer than each other.
#include "update_checker.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Prints the broken invariant and aborts, so the fuzzer records the input as a crash; when the
// condition holds it returns without effect.
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Takes a string of at most 40 bytes from the front of the input, its length chosen by the input
// itself, and decodes it as UTF-8.
juce::String versionFrom (FuzzedDataProvider& input)
{
    const auto text = input.ConsumeRandomLengthString (40);
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using quelvane::UpdateChecker;
    FuzzedDataProvider input (data, size);

    // Both versions are taken before the body, so one input drives the comparison checks and the
    // parse, and the body is whatever bytes remain.
    const auto installed = versionFrom (input);
    const auto other = versionFrom (input);
    const auto bytes = input.ConsumeRemainingBytes<char>();

    // The comparison must be irreflexive and asymmetric for any strings, not only well-formed
    // versions.
    check (! quelvane::isNewerVersion (installed, installed), "a version newer than itself");
    check (! (quelvane::isNewerVersion (installed, other) && quelvane::isNewerVersion (other, installed)),
           "two versions each newer than the other");

    const auto result = UpdateChecker::resultFromBody (std::vector<char> (bytes.begin(), bytes.end()), installed);
    // A failed check must name no version. Any other status must be one of the two success
    // outcomes, name a version, and be updateAvailable exactly when that version compares newer
    // than the installed one.
    if (result.status == UpdateChecker::checkFailed)
    {
        check (result.latestVersion.isEmpty(), "a failed check names a version");
        return 0;
    }
    check (result.status == UpdateChecker::upToDate || result.status == UpdateChecker::updateAvailable, "status");
    check (result.latestVersion.isNotEmpty(), "a successful check names no version");
    check ((result.status == UpdateChecker::updateAvailable) == quelvane::isNewerVersion (result.latestVersion, installed),
           "status disagrees with the comparison");
    return 0;
}
