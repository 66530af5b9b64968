#pragma once

#include <juce_core/juce_core.h>

// The package that the administrator instance installs, copied out of the user's reach
// before the wait: the file in the user's temporary folder can be swapped at any time.
// Every waiting instance has a copy of its own, so two updates waiting at once never
// install each other's package.
struct PackageCopy
{
    // Copies what can be read from the source descriptor into a new file under a name of
    // its own in the folder (made by mkstemp, mode 0600) and returns that file. When there
    // is no source (-1) or the copy fails, the new file is removed again and the name
    // returned names nothing; no other file is touched. An empty File when no name could
    // be made.
    static juce::File copyInto (int source, const juce::File& folder);

    // True when the file is one of the copies in the folder.
    static bool isCopyIn (const juce::File& file, const juce::File& folder);
};
