#pragma once

#include <juce_events/juce_events.h>

#include "Platform/RequestCanceller.h"
#include "UpdateQuery.h"


// Carries the one update request off the message thread: fetches the reply with its
// signature header and hands back to the message thread through an async update.
class UpdateQuery::DownloadThread : public juce::Thread,
                                    public juce::AsyncUpdater,
                                    public Object
{
public:
    static constexpr int connectionTimeoutMilliseconds = 1000;
    static constexpr int readSize = 512;
    static constexpr size_t maximumBodySize = 0x200000;
    static constexpr int stopTimeoutMilliseconds = 1500;

    explicit DownloadThread (const juce::URL& urlToFetch);
    ~DownloadThread() override;

    juce::String getClassName() const override { return "DownloadThread"; }

    void run() override;
    void handleAsyncUpdate() override;
    void notifyFinished();

    // Ends the transfer from the calling thread and waits for the thread to end, so a
    // stalled server never leaves the thread to be killed by force.
    void stop();

    Nano::Signal<void()> finished;
    juce::URL url;
    bool completed = false;
    juce::String signature;
    juce::MemoryBlock body;

private:
    void download();

    RequestCanceller canceller;
};
