#pragma once

#include <juce_core/juce_core.h>

// This process's threads and child processes, as /proc tells them.
struct ProcessProbe
{
    static juce::StringArray getThreadNames();

    // Leaves out the settings queries that JUCE's X11 layer starts (it asks gsettings for
    // the desktop's theme and waits 200 ms at most, so on a busy machine one may still run
    // or wait to be reaped): they are no part of what a probe looks for.
    static juce::Array<int> getChildProcesses();
};
