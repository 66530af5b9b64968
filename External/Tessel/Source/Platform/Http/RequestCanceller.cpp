/*
 * One lock orders begin, end and cancel: cancel reaches a registered request, and a cancel that
 * comes first makes every later begin fail.
 */
#include "RequestCanceller.h"

#include "WebRequestStream.h"

bool RequestCanceller::begin (WebRequestStream& request)
{
    const juce::ScopedLock scopedLock (lock);

    if (cancelled)
        return false;

    activeRequest = &request;
    return true;
}

void RequestCanceller::end()
{
    const juce::ScopedLock scopedLock (lock);
    activeRequest = nullptr;
}

void RequestCanceller::cancel()
{
    const juce::ScopedLock scopedLock (lock);
    cancelled = true;

    if (activeRequest != nullptr)
        activeRequest->cancel();
}
