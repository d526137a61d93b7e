#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own message dispatch on Linux; it is what its modal loops call.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace quelvane::testing
{

// Delivers pending messages (async updates, posted clicks, timers) for a while, as a host's message
// loop would, without the framework's modal loops, which the plug-in code is built without.
inline void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

} // namespace quelvane::testing
