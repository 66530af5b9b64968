#pragma once

#include <juce_core/juce_core.h>

// The user's private temporary folder, the one place the plug-in and the update helper both
// keep the helper's files ("ZelkInstances", the installer copies; the helper's log when it
// runs with the user's rights).
struct TemporaryFolder
{
    // <base>/zelk-<uid>, base being $TMPDIR when that is a path from "/" and /tmp otherwise;
    // at effective uid 0 no environment is read and the base is always /tmp. Created with
    // mode 0700 when missing and checked with lstat on every call, so callers ask again
    // before each use. An empty File, with a log line, when the check fails: the caller
    // must then write nothing.
    static juce::File getUserFolder();

    // Creates the folder (not its parents) with mode 0700 when it is missing, then checks
    // that it is a real folder (not a link), owned by the effective user and open to nobody
    // else. False when any of that does not hold.
    static bool makePrivateFolder (const juce::File& folder);

    // A new empty file in the user's private folder, "<prefix>-XXXXXX<extension>", created
    // with O_CREAT | O_EXCL (mkostemps, mode 0600): a name nobody else holds, so two
    // instances never write into one file. Its maker alone removes it. An empty File when
    // there is no private folder or no file could be made.
    static juce::File createFile (const juce::String& prefix, const juce::String& extension);
};
