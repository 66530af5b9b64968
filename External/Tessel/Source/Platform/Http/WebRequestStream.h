#pragma once

#include <juce_core/juce_core.h>

// One HTTP GET whose reply body is read as a stream, together with the reply's status code
// and all of its response headers. Another thread may cancel it while it connects or reads.
//
// JUCE's own web stream on Linux goes through curl and drops the first response header
// after the status line, so there the request runs through curl directly; elsewhere JUCE's
// juce::WebInputStream serves.
class WebRequestStream : public juce::InputStream
{
public:
    WebRequestStream (const juce::URL& url, int connectionTimeoutMilliseconds, int numRedirectsToFollow);
    ~WebRequestStream() override;

    // Sends the request and waits until the reply's head and the first body bytes have
    // arrived, or the reply has ended. False when no reply came.
    bool connect();

    // Valid after connect: the status of the last response, and its headers, whose names
    // compare ignoring case.
    int getStatusCode() const noexcept { return statusCode; }
    const juce::StringPairArray& getResponseHeaders() const noexcept { return responseHeaders; }

    // True when the transfer failed or was cancelled, so a body that ended is not whole.
    bool isError() const;

    // Safe from any thread while the stream exists: a connect or read in progress returns
    // shortly after, and every later one at once.
    void cancel();

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    class Pimpl;
    std::unique_ptr<Pimpl> pimpl;

    int statusCode = -1;
    juce::StringPairArray responseHeaders { true };

    JUCE_DECLARE_NON_COPYABLE (WebRequestStream)
};
