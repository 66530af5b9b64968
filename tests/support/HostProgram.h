#pragma once

#include <juce_core/juce_core.h>

// Runs a program as a child process and collects its exit code, standard output and
// standard error separately.
struct ProgramRun
{
    int exitCode = -1;
    juce::String standardOutput;
    juce::String standardError;

    juce::var json() const { return juce::JSON::parse (standardOutput); }
};

struct HostProgram
{
    static ProgramRun run (const juce::StringArray& arguments, int timeoutMilliseconds = 120000);

    // Runs the console host program against the built plug-in bundle.
    static ProgramRun host (const juce::StringArray& arguments, int timeoutMilliseconds = 120000);

    static juce::File getPluginBundle();
    static juce::File getHostProgram();
};
