#include "UpdateQueryDownloadThread.h"

#include "Core/ScopedAction.h"
#include "Platform/WebRequestStream.h"

namespace
{
constexpr auto signatureHeader = "X-Updater-Signature";
constexpr int numRedirectsToFollow = 5;
} // namespace

UpdateQuery::DownloadThread::DownloadThread (const juce::URL& urlToFetch)
    : juce::Thread ("UpdateQuery"),
      url (urlToFetch)
{
}

UpdateQuery::DownloadThread::~DownloadThread()
{
    // Whoever deletes the thread stops it first: run writes the members.
    jassert (! isThreadRunning());
}

void UpdateQuery::DownloadThread::run()
{
    // Every way out of run is followed by exactly one finished on the message thread.
    const ScopedAction notification ([this] { notifyFinished(); });
    download();
}

void UpdateQuery::DownloadThread::download()
{
    WebRequestStream request (url, connectionTimeoutMilliseconds, numRedirectsToFollow);

    if (! canceller.begin (request))
        return;

    // Declared after the request, so it is withdrawn before the request goes.
    const ScopedAction withdrawRequest ([this] { canceller.end(); });

    if (! request.connect() || request.getStatusCode() != 200)
        return;

    signature = request.getResponseHeaders()[signatureHeader];

    if (signature.isEmpty())
    {
        request.cancel();
        return;
    }

    if (request.isExhausted())
    {
        completed = true;
        return;
    }

    size_t total = 0;

    // One stream for the whole body, written piece by piece, grows the block in large steps.
    // JUCE's stream-to-stream copy grows it to the exact size of every piece instead, so a
    // large body would be copied over and over.
    juce::MemoryOutputStream bodyStream (body, true);
    juce::HeapBlock<char> piece ((size_t) readSize);

    for (;;)
    {
        if (threadShouldExit())
            return;

        const auto numRead = request.read (piece.get(), readSize);

        if (numRead > 0)
        {
            bodyStream.write (piece.get(), (size_t) numRead);
            total += (size_t) numRead;
        }

        if (total > maximumBodySize)
        {
            request.cancel();
            return;
        }

        // A transfer that broke off ends here too: its partial body fails verification.
        if (request.isExhausted())
        {
            completed = true;
            return;
        }
    }
}

void UpdateQuery::DownloadThread::notifyFinished()
{
    triggerAsyncUpdate();
}

void UpdateQuery::DownloadThread::handleAsyncUpdate()
{
    finished.fire();
}

void UpdateQuery::DownloadThread::stop()
{
    signalThreadShouldExit();

    // Cancelling from here ends a connect or read that waits on the network, which the exit
    // flag alone would only reach after the server's next move.
    canceller.cancel();

    stopThread (stopTimeoutMilliseconds);
}
