#include "BackgroundRequest.h"

#include "Core/ScopedAction.h"
#include "Platform/Http/WebRequestStream.h"

BackgroundRequest::BackgroundRequest (const juce::String& threadName, const juce::URL& urlToFetch,
                                      int connectionTimeoutMilliseconds, int numRedirectsToFollow)
    : juce::Thread (threadName),
      url (urlToFetch),
      connectionTimeout (connectionTimeoutMilliseconds),
      numRedirects (numRedirectsToFollow)
{
}

BackgroundRequest::~BackgroundRequest()
{
    // The subclass has stopped the thread: run would call into a destroyed receive.
    jassert (! isThreadRunning());
}

void BackgroundRequest::run()
{
    // Every way out of run is followed by exactly one finished on the message thread.
    const ScopedAction notification ([this] { triggerAsyncUpdate(); });

    WebRequestStream request (url, connectionTimeout, numRedirects);

    if (! canceller.begin (request))
        return;

    // Declared after the request, so it is withdrawn before the request goes.
    const ScopedAction withdrawRequest ([this] { canceller.end(); });

    if (request.connect())
        receive (request);
}

void BackgroundRequest::handleAsyncUpdate()
{
    finished.fire();
}

void BackgroundRequest::stop (int timeoutMilliseconds)
{
    signalThreadShouldExit();

    // Cancelling ends a connect or read that waits on the network, which the exit flag
    // alone would only reach after the server's next move.
    canceller.cancel();

    stopThread (timeoutMilliseconds);
}
