#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// Starting the helper again with administrator rights, and the hand-shake that tells the
// starter it really runs.
struct Elevation
{
    // Starts the program as root with the arguments: through pkexec (which asks the user),
    // or directly when this process already runs as root. The started program is not
    // awaited; true once it has announced itself, false when it could not be started, was
    // refused or ended without announcing itself.
    static bool startElevated (const juce::File& program, const juce::StringArray& arguments);

    // The first thing the started program does: one byte to its starter, then its standard
    // output goes to /dev/null.
    static void announceStarted();

    // The user this instance works for. Running as root, that is the user pkexec names in
    // PKEXEC_UID, which pkexec sets itself whatever its caller's environment held; without
    // it (root started the instance), root. Otherwise the effective user.
    static uid_t getAskingUser();
};
