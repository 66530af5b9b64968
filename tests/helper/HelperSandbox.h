#pragma once

#include "Platform/Process/ProcessSpawner.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <unistd.h>

// A system root of its own for the helper's test build, under /tmp so that the user
// "nobody" can traverse it: the package database, the helper's root folder lies in it,
// the registry stand-in file and the TMPDIR given to the helper. Root's temporary folder,
// /tmp/zelk-0, is the test process's own (see TestEnvironment) and is emptied when the
// sandbox goes.
class HelperSandbox
{
public:
    HelperSandbox();
    ~HelperSandbox();

    juce::File getRoot() const                      { return root; }
    juce::File getTmpdir() const                    { return root.getChildFile ("user tmp"); }

    // The private temporary folder of an instance running as the user: zelk-<uid> in the
    // TMPDIR, or root's /tmp/zelk-0, which no environment changes.
    juce::File getUserTemporaryFolder (uid_t user = ::geteuid()) const;
    juce::File getInstancesFolder (uid_t user = ::geteuid()) const  { return getUserTemporaryFolder (user).getChildFile ("ZelkInstances"); }
    juce::File getHelperFolder() const              { return root.getChildFile ("var/lib/zelk-helper"); }
    juce::File getRegistryFile() const              { return root.getChildFile ("etc/Zelk/Registry.xml"); }

    // Where an instance that runs with the test's rights writes its log.
    juce::File getLogFile() const;

    // Makes the folder of the log, as the helper itself would (mode 0700).
    bool makeLogFolder() const;

    // The log split at its line ends ("\r\n"), and the same without the file logger's
    // banners: only what the helper wrote.
    juce::StringArray readLogLines() const;
    juce::StringArray readHelperLines() const;
    static juce::StringArray readLogLines (const juce::File& logFile);
    static juce::StringArray readHelperLines (const juce::File& logFile);

    // Registers the product as installed in the folder, with its VST3 bundle there.
    void registerInstallation (const juce::File& folder) const;

    juce::StringArray getEnvironment() const;

    // Starts the helper's test build in a session of its own, or runs it to its end.
    pid_t startHelper (const juce::StringArray& arguments, const juce::StringArray& prefix = {}) const;
    ProcessSpawner::ExitStatus runHelper (const juce::StringArray& arguments, const juce::StringArray& prefix = {}) const;

    static juce::File getHelperProgram();
    static bool runsAsRoot();

private:
    juce::File root;
};

// Lets the test process adopt the helper's detached instances, so it can see and reap them.
struct Descendants
{
    static void adoptOrphans();

    struct Ended
    {
        pid_t pid = -1;
        pid_t session = -1;
        int exitCode = -1;
    };

    // Waits for the next child (own or adopted) to end and reaps it.
    static Ended waitForNext();

    // Reaps every child until none is left.
    static void waitForAll();
};

// A program that has (or has not) a library loaded, from a chosen file name.
class LoaderProcess
{
public:
    LoaderProcess (const juce::File& program, const juce::String& library);
    ~LoaderProcess();

    pid_t getProcessId() const      { return processId; }
    bool isReady() const            { return ready; }
    void stop();

private:
    pid_t processId = -1;
    int input = -1;
    bool ready = false;
};

juce::File getLibraryLoader();

// Builds a package that installs one text file, opt/zelk-test/content.txt, with the text.
juce::File buildPackage (const juce::File& folder, const juce::String& name, const juce::String& text);
juce::File getInstalledContentFile (const HelperSandbox& sandbox);

juce::String findLineStartingWith (const juce::StringArray& lines, const juce::String& start);
