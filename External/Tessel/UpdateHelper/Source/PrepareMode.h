#pragma once

#include <juce_core/juce_core.h>

// What the helper learns about one process.
class ProcessInfo
{
public:
    explicit ProcessInfo (int processId);

    bool isRunning() const                  { return running; }
    juce::File getExecutable() const        { return executable; }

private:
    juce::String name;
    juce::File executable;
    bool running = false;
};

// True when the process no longer runs (or never did).
bool hasProcessExited (int processId);

// Finds the processes that have one of a set of files loaded.
class InstanceFinder
{
public:
    explicit InstanceFinder (std::vector<juce::File> candidates);

    void checkProcess (int processId);
    void scanAllProcesses();
    bool rescan();

    std::vector<int> getProcessIds() const  { return pids; }

private:
    std::vector<int> pids;
    juce::StringArray modulePaths;
};

bool isProductInstalled();

// The product's module files that a running program may have loaded.
std::vector<juce::File> getCandidateModules();

// Lists the blocking programs in "ZelkInstances" and returns their process ids.
std::vector<int> findRunningInstances();

// 0 when the elevated instance was started, -1 otherwise.
int runElevated (const juce::StringArray& parameters);

// Mode "/PREPARE": 2 when the elevated instance runs, -1 otherwise.
int runPrepareMode (const juce::String& installerPath);
