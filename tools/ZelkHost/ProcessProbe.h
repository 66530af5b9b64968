#pragma once

#include <juce_core/juce_core.h>

// This process's threads and child processes, as /proc tells them.
struct ProcessProbe
{
    static juce::StringArray getThreadNames();
    static juce::Array<int> getChildProcesses();
};
