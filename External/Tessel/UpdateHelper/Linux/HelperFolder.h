#pragma once

#include <juce_core/juce_core.h>

// Where an instance keeps its log, its copy of itself and its copy of the package.
struct HelperFolder
{
    static bool runsAsAdministrator();

    // An instance with the user's rights uses the user's temporary folder. One running as
    // root uses its own root-owned folder <system root>/var/lib/zelk-helper (created with
    // mode 0700 and checked), chosen without reading any environment variable, so it never
    // writes into a file or folder that a user controls. An empty File when the folder
    // fails its check.
    static juce::File get();
};
