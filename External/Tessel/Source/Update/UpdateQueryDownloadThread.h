#pragma once

#include "BackgroundRequest.h"
#include "UpdateQuery.h"


// Carries the one update request off the message thread: fetches the reply with its
// signature header and hands back to the message thread through an async update.
class UpdateQuery::DownloadThread : public BackgroundRequest
{
public:
    static constexpr int connectionTimeoutMilliseconds = 1000;
    static constexpr int numRedirectsToFollow = 5;
    static constexpr int readSize = 512;
    static constexpr size_t maximumBodySize = 0x200000;
    static constexpr int stopTimeoutMilliseconds = 1500;

    explicit DownloadThread (const juce::URL& urlToFetch);
    ~DownloadThread() override;

    juce::String getClassName() const override { return "DownloadThread"; }

    // Ends the transfer from the calling thread and waits for the thread to end.
    void stop();

    bool completed = false;
    juce::String signature;
    juce::MemoryBlock body;

private:
    void receive (WebRequestStream& reply) override;
};
