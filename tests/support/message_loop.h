#pragma once

#include <juce_events/juce_events.h>

// The framework's own message dispatch on Linux; it is what its modal loops call. JUCE 8 keeps it
// in its detail namespace.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail
namespace quelvane::testing
{
using juce::detail::dispatchNextMessageOnSystemQueue;
} // namespace quelvane::testing
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
namespace quelvane::testing
{
using juce::dispatchNextMessageOnSystemQueue;
} // namespace quelvane::testing
#endif

namespace quelvane::testing
{

// Delivers pending messages (async updates, posted clicks, timers) for a while, as a host's message
// loop would, without the framework's modal loops, which the plug-in code is built without.
inline void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    do
    {
        while (dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

} // namespace quelvane::testing
