#pragma once

#include <juce_core/juce_core.h>

// The prefix of the fixed system paths the helper uses: its root-owned folder and the
// package database. "/" in the product. A build made for the tests takes it from the
// environment variable ZELK_TEST_SYSROOT instead, so no test can install into the
// machine's own system.
struct SystemRoot
{
    static juce::File get();

    // False when this is a test build that runs as root without ZELK_TEST_SYSROOT: it
    // would otherwise work on the real system.
    static bool isSafeToRun();

    // The whole environment of the programs the helper starts: a fixed PATH and nothing
    // of the caller's (a test build adds its ZELK_TEST_SYSROOT).
    static juce::StringArray getChildEnvironment();
};
