#pragma once

#include <juce_events/juce_events.h>

#include "Core/Object.h"
#include "Platform/Http/RequestCanceller.h"

class WebRequestStream;

// One web request on a thread of its own that reports back on the message thread: after
// every run, however it ended, finished fires there exactly once. Stopping the thread
// cancels the request wherever it waits on the network, so a server that stalls can never
// hold up whoever stops it, nor leave the thread to be killed.
//
// A subclass reads the reply in receive. It must stop the thread in its own destructor,
// while the members that receive uses still exist.
class BackgroundRequest : public juce::Thread,
                          public juce::AsyncUpdater,
                          public Object
{
public:
    BackgroundRequest (const juce::String& threadName, const juce::URL& urlToFetch,
                       int connectionTimeoutMilliseconds, int numRedirectsToFollow);
    ~BackgroundRequest() override;

    juce::String getClassName() const override { return "BackgroundRequest"; }

    void run() final;
    void handleAsyncUpdate() override;

    // Ends the request from the calling thread and waits up to the time-out for the
    // thread to end.
    void stop (int timeoutMilliseconds);

    Nano::Signal<void()> finished;
    const juce::URL url;

protected:
    // Called on the thread once the reply's head has arrived; not called when no reply
    // came. The connection and idle time-outs hold for every read.
    virtual void receive (WebRequestStream& reply) = 0;

private:
    const int connectionTimeout;
    const int numRedirects;
    RequestCanceller canceller;

    JUCE_DECLARE_NON_COPYABLE (BackgroundRequest)
};
