#pragma once

#include <juce_events/juce_events.h>

// Waits until the blocking programs have exited, then starts the installation from a copy
// of the helper.
class DelayedExecution
{
public:
    explicit DelayedExecution (juce::File installerToUse);
    ~DelayedExecution();

    void run (const std::vector<int>& processIds);
    void start (const std::vector<int>& processIds);
    void startObserverThread (const std::vector<int>& processIds);
    void performInstallation();

private:
    // Polls the awaited processes and hands over to the message thread once all are gone.
    class ObserverThread : public juce::Thread,
                           public juce::AsyncUpdater
    {
    public:
        ObserverThread (DelayedExecution& ownerToUse, std::vector<int> processIds);
        ~ObserverThread() override;

        void run() override;
        void handleAsyncUpdate() override;

    private:
        DelayedExecution* owner;
        std::vector<int> pids;
    };

    juce::File installer;
    std::unique_ptr<ObserverThread> observerThread;
};

// Starts the program so that it outlives this instance; logs a failure.
void startDetachedProcess (const juce::File& program, const juce::StringArray& arguments);

// Mode "/WAIT": never returns; the process ends with exit code 300.
[[noreturn]] void runWaitMode (const juce::String& installerPath, const juce::StringArray& processIdArguments);
