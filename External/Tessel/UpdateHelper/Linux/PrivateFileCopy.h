#pragma once

#include <juce_core/juce_core.h>

// Writes what can be read from an open descriptor into a new file of the given mode under
// a temporary name beside the target, then renames it onto the target, so the target is
// either the whole copy or left as it was.
struct PrivateFileCopy
{
    static bool copy (int sourceDescriptor, const juce::File& target, int mode);

    // Everything that can be read from the source, written to the target.
    static bool copyContent (int sourceDescriptor, int targetDescriptor);
};
