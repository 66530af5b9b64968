/*
 * Runs every test inside a sandbox entered before gtest reads its arguments, with JUCE's GUI side
 * initialised, then deletes the sandbox.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestEnvironment.h"
#include "XErrorHandling.h"

int main (int argc, char** argv)
{
    TestEnvironment::enterSandbox();
    testing::InitGoogleTest (&argc, argv);

    ignoreXErrors();
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    TestEnvironment::getSandbox().deleteRecursively();
    return result;
}
