// Linked into the standalone app only (Linux).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{
// Without a JACK server, libjack explains each failed connection on stderr when the framework
// looks for one at start; the app then plays through ALSA, so those lines only alarm.
bool saysNoServerIsRunning (const char* message)
{
    for (const char* part : { "Cannot connect to server", "jack server is not running", "JackShmReadWritePtr" })
        if (std::strstr (message, part) != nullptr)
            return true;
    return false;
}

void printJackError (const char* message)
{
    if (! saysNoServerIsRunning (message))
        std::fprintf (stderr, "%s\n", message);
}

// Runs before main, so before the framework's first look for a server. The framework opens the
// same library later and gets this instance, handler included; it is never closed.
[[maybe_unused]] const bool jackErrorsFiltered = [] {
    auto* jack = ::dlopen ("libjack.so.0", RTLD_LAZY);
    if (jack == nullptr)
        return false;
    using SetErrorFunction = void (*) (void (*) (const char*));
    auto* setErrorFunction = reinterpret_cast<SetErrorFunction> (::dlsym (jack, "jack_set_error_function"));
    if (setErrorFunction == nullptr)
        return false;
    setErrorFunction (printJackError);
    return true;
}();
} // namespace
