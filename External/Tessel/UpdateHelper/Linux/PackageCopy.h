#pragma once

#include <juce_core/juce_core.h>

// The package that the administrator instance installs, copied out of the user's reach
// before the wait: the file in the user's temporary folder can be swapped at any time.
// Every waiting instance has a copy of its own, so two updates waiting at once never
// install each other's package.
struct PackageCopy
{
    // Copies the source into a new file under a name of its own in the folder (made by
    // mkstemp, mode 0600) and returns that file. The source is opened without following a
    // link and without blocking (a FIFO must not hold the instance) and must be a regular
    // file. When the copy fails, the new file is removed again and the name returned names
    // nothing; no other file is touched. An empty File when no name could be made.
    static juce::File copyInto (const juce::File& source, const juce::File& folder);

    // True when the file is one of the copies in the folder.
    static bool isCopyIn (const juce::File& file, const juce::File& folder);
};
