#include "hosted_plugin.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // This thread is the message thread, as in a host: instances are created and destroyed here.
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    quelvane::validation::releaseHosts();
    return result;
}
