#pragma once

#include <juce_core/juce_core.h>

// The user's temporary folder, the one place the plug-in and the update helper both look
// for the helper's files ("ZelkInstances", the helper's log).
struct TemporaryFolder
{
    // $TMPDIR when it holds an absolute path; otherwise /tmp/zelk-<uid>, created with mode
    // 0700 and checked to be the user's own private folder. An empty File when that check
    // fails: the caller must then write nothing.
    static juce::File getUserFolder();

    // Creates the folder (not its parents) with mode 0700 when it is missing, then checks
    // that it is a real folder (not a link), owned by the effective user and open to nobody
    // else. False when any of that does not hold.
    static bool makePrivateFolder (const juce::File& folder);
};
