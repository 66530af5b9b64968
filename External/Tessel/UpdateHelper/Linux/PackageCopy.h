#pragma once

#include <juce_core/juce_core.h>

// The package that the administrator instance installs, copied out of the user's reach
// before the wait: the file in the user's temporary folder can be swapped at any time.
struct PackageCopy
{
    // Removes the target, then copies the source into it (mode 0600). The source is opened
    // without following a link and without blocking (a FIFO must not hold the instance)
    // and must be a regular file. False, with no target left, when any step fails.
    static bool copy (const juce::File& source, const juce::File& target);
};
