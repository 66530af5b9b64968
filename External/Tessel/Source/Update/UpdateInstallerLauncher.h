#pragma once

#include <juce_events/juce_events.h>

#include "Core/Object.h"

// The file of that name in the product's installation folder, as the product's installer
// registered it; an empty File when no installation folder is registered.
juce::File getInstallLocationFile (const juce::String& fileName);

// Hands a verified installer to the update helper: copies it, runs the helper's "/PREPARE"
// step on a thread of its own and reports what became of it on the message thread.
class UpdateInstallerLauncher : public Object
{
public:
    struct Result
    {
        enum Status
        {
            completed = 0,
            applicationsToClose = 1,
            canceled = 2,
            failed = 3
        };

        int status = failed;
        juce::File instancesFolder;     // for applicationsToClose: the helper's list of programs
    };

    class Runner;

    // The helper program's file name on this system.
    static const char* const helperFileName;

    // Starts at once. The result always arrives through the message loop, so the caller
    // can connect to finished right after construction.
    UpdateInstallerLauncher (const juce::File& installer, const juce::String& signature);
    ~UpdateInstallerLauncher() override;

    juce::String getClassName() const override { return "UpdateInstallerLauncher"; }

    void runnerFinished();

    // What a helper's exit code means for the user.
    static Result getResultForExitCode (int exitCode);

    // Where the helper lists the programs to close: the user's temporary folder that the
    // helper uses too.
    static juce::File getInstancesFolder();

    Nano::Signal<void (const Result&)> finished;

private:
    void reportFailure();

    // The runner belongs to a process-wide pool, not to this launcher: closing the card
    // must not wait for a helper that may sit at an elevation prompt.
    ObjectPointer runner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateInstallerLauncher)
};

// Runs the helper's "/PREPARE" step and waits for it on the thread "Updater".
class UpdateInstallerLauncher::Runner : public juce::Thread,
                                        public juce::AsyncUpdater,
                                        public Object
{
public:
    // No helper ran (none found, or it could not be started).
    static constexpr int noHelperExitCode = -2;
    // The helper did not end by itself: killed by a signal, or its end could not be read.
    static constexpr int abnormalEndExitCode = -3;

    Runner (const juce::String& installerPath, const juce::String& signature);
    ~Runner() override;

    juce::String getClassName() const override { return "Runner"; }

    void run() override;
    void handleAsyncUpdate() override;

    // Valid once finished has fired.
    int getExitCode() const noexcept { return exitCode; }

    // Ends a helper that still runs, from any thread; run then returns soon.
    void endHelper();

    // Keeps a runner until it has reported, and ends and joins every runner that is left
    // when the library shuts down. Message thread only.
    static Runner* start (std::unique_ptr<Runner> runner);
    static int getNumRunning();

    Nano::Signal<void()> finished;

private:
    class Pool;

    // Removes the copy that no helper got, and reports.
    void finishWithoutHelper();

    int exitCode = -1;
    juce::String installerPath;
    juce::String signature;

    // A process descriptor of the running helper, so that ending it can never reach a
    // process that reused its id after it was reaped.
    juce::CriticalSection helperLock;
    int helperDescriptor = -1;
    bool endRequested = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Runner)
};
