#pragma once

#include <juce_core/juce_core.h>

// Starts a program that outlives its starter and is never awaited.
struct DetachedProcess
{
    // arguments[0] is the program's argv[0]. The program gets a session of its own, its
    // standard streams on /dev/null, no descriptor of the starter and a fixed environment.
    static bool start (const juce::File& program, const juce::StringArray& arguments);
};
