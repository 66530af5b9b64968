#pragma once

#include <juce_core/juce_core.h>

// The helper's own program file.
struct ExecutableFile
{
    // From /proc/self/exe, never from argv[0], which the starter chooses.
    static juce::File getOwn();

    // Copies the running program to the target with mode 0700 (true at once when the
    // target is the running file itself). False when the target is empty or cannot be
    // replaced, for example by a folder that is not empty.
    static bool copyOwnTo (const juce::File& target);
};
