#pragma once

#include <juce_core/juce_core.h>

// Installs a Debian package without questions, into the system root.
struct PackageInstaller
{
    // dpkg's exit status decides: true only when it ended with 0 (a signal is a failure).
    static bool install (const juce::File& package);
};
