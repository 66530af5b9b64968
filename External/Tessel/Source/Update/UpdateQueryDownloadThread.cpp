#include "UpdateQueryDownloadThread.h"

#include "Platform/Http/WebRequestStream.h"

namespace
{
constexpr auto signatureHeader = "X-Updater-Signature";
} // namespace

UpdateQuery::DownloadThread::DownloadThread (const juce::URL& urlToFetch)
    : BackgroundRequest ("UpdateQuery", urlToFetch, connectionTimeoutMilliseconds, numRedirectsToFollow)
{
}

UpdateQuery::DownloadThread::~DownloadThread()
{
    // Whoever deletes the thread stops it first: run writes the members.
    jassert (! isThreadRunning());
}

void UpdateQuery::DownloadThread::receive (WebRequestStream& reply)
{
    if (reply.getStatusCode() != 200)
        return;

    signature = reply.getResponseHeaders()[signatureHeader];

    if (signature.isEmpty())
    {
        reply.cancel();
        return;
    }

    if (reply.isExhausted())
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

        const auto numRead = reply.read (piece.get(), readSize);

        if (numRead > 0)
        {
            bodyStream.write (piece.get(), (size_t) numRead);
            total += (size_t) numRead;
        }

        if (total > maximumBodySize)
        {
            reply.cancel();
            return;
        }

        // A transfer that broke off ends here too: its partial body fails verification.
        if (reply.isExhausted())
        {
            completed = true;
            return;
        }
    }
}

void UpdateQuery::DownloadThread::stop()
{
    BackgroundRequest::stop (stopTimeoutMilliseconds);
}
