#pragma once

#include <juce_core/juce_core.h>

// The system's processes and the files they have loaded, read from /proc.
struct ProcessTable
{
    static std::vector<int> getProcessIds();

    // The files mapped into the process (its executable and libraries among them). False
    // when the process cannot be read with the caller's rights, or has gone.
    static bool readMappedFiles (int processId, juce::StringArray& paths);

    // The process's executable; an empty File when it cannot be read.
    static juce::File getExecutable (int processId);

    // True while the process exists and has not exited (a zombie has exited).
    static bool isRunning (int processId);

    // The canonical path of an existing file (links and "." or ".." resolved); empty when
    // it cannot be resolved.
    static juce::String getCanonicalPath (const juce::File& file);
};
