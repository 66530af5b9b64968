#pragma once

#include <juce_core/juce_core.h>

class WebRequestStream;

// Lets another thread cancel the web request that a worker thread runs, at any moment: a
// request in flight is cancelled at once, and one that has not begun never starts. This is
// what lets a worker be stopped within its time-out instead of being killed.
class RequestCanceller
{
public:
    // Called by the worker before it connects; false when cancel came first. Every begin
    // that returns true is followed by end before the request goes.
    bool begin (WebRequestStream& request);
    void end();

    // Called by whoever stops the worker.
    void cancel();

private:
    juce::CriticalSection lock;
    WebRequestStream* activeRequest = nullptr;
    bool cancelled = false;
};
