/*
 * Streams the body of one HTTP GET reply. On Linux and BSD the Pimpl drives a libcurl easy handle
 * inside a multi handle by hand. Each step() advances the transfer a little, the write callback
 * gathers body bytes into a pending buffer, and the header callback feeds header lines to
 * ResponseHeaders. read() hands out the pending bytes before it steps again. On other systems the
 * Pimpl forwards every call to juce::WebInputStream. The outer class copies the status code and
 * headers once, right after connect, so they must be read after it. cancel() may come from another
 * thread: it only sets an atomic flag and wakes curl's poll.
 */
#include "WebRequestStream.h"

#if JUCE_LINUX || JUCE_BSD

#include <curl/curl.h>

#include "ResponseHeaders.h"

#include <atomic>

class WebRequestStream::Pimpl
{
public:
    // When any step fails, configured stays false. Every later call then reports an error or no
    // data instead of using a half set-up handle.
    Pimpl (const juce::URL& url, int connectionTimeoutMilliseconds, int numRedirectsToFollow)
    {
        // curl's global set-up is done once, before the first handle.
        [[maybe_unused]] static const auto globalInit = curl_global_init (CURL_GLOBAL_DEFAULT);

        multi = curl_multi_init();
        easy = curl_easy_init();

        if (multi == nullptr || easy == nullptr)
            return;

        address = url.toString (true);
        // The user agent is "curl/" followed by the library's version text, or just "curl/" when
        // curl returns no version info.
        const auto* version = curl_version_info (CURLVERSION_NOW);
        userAgent = juce::String ("curl/") + (version != nullptr ? version->version : "");

        // The time-out means what it means for JUCE's stream: for the connection, and for
        // a transfer that stays below 100 bytes per second that long.
        const auto timeoutSeconds = (long) (connectionTimeoutMilliseconds + 999) / 1000;

        // NOSIGNAL stops curl from using signals for its own time-outs, which matters when other
        // threads run too. Both callbacks get this Pimpl as their user data. Redirects are
        // followed only when at least one is allowed, and never more than numRedirectsToFollow.
        configured = curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, numRedirectsToFollow > 0 ? 1L : 0L) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long) numRedirectsToFollow) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &Pimpl::writeCallback) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_WRITEDATA, this) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, &Pimpl::headerCallback) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_HEADERDATA, this) == CURLE_OK;

        // With 2500 ms, timeoutSeconds is 3: connecting may take 2500 ms, and the transfer ends
        // after 3 s below 100 bytes per second. A zero or negative time-out gives 0 and leaves
        // curl's own limits in place.
        if (configured && timeoutSeconds > 0)
            configured = curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) connectionTimeoutMilliseconds) == CURLE_OK
                      && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK
                      && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds) == CURLE_OK;

       #if LIBCURL_VERSION_NUM >= 0x075500
        // An https request sends the installation's details; a redirect must not downgrade it.
        if (configured && address.startsWithIgnoreCase ("https:"))
            configured = curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
       #endif

       #if LIBCURL_VERSION_NUM >= 0x075700
        // Without this, ending a transfer while the host name is still being resolved
        // waits for the resolver, however long the name server takes.
        if (configured)
            curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L);
       #endif

        // Only a fully configured handle joins the multi handle; from then on step() drives it
        // through curl_multi_perform.
        configured = configured && curl_multi_add_handle (multi, easy) == CURLM_OK;
    }

    // The easy handle leaves the multi handle before either handle is cleaned up.
    ~Pimpl()
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle (multi, easy);

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }

    // Steps the transfer until it ends, the first body bytes are pending, or cancel is called. A
    // failed transfer still counts as connected when it left body bytes to read.
    bool connect()
    {
        if (! configured)
            return false;

        while (! finished && ! hasPendingData() && ! cancelled)
            step();

        if (cancelled || (failed && ! hasPendingData()))
            return false;

        long code = 0;

        // A response code of 0 means no HTTP reply came at all, for example when the connection
        // was refused.
        if (curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code <= 0)
            return false;

        statusCode = (int) code;
        return true;
    }

    int getStatusCode() const                         { return statusCode; }
    juce::StringPairArray getResponseHeaders() const  { return headers.toStringPairArray(); }
    bool isError() const                              { return ! configured || failed || cancelled; }
    // Exhausted only once every pending byte has been read, even after the transfer itself has
    // ended.
    bool isExhausted() const                          { return (finished || cancelled || ! configured) && ! hasPendingData(); }
    juce::int64 getPosition() const                   { return position; }

    // Gives -1 when the length is not known, for example when the reply has no Content-Length or
    // the handle was never configured.
    juce::int64 getTotalLength()
    {
        curl_off_t length = -1;

        if (configured && curl_easy_getinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            return (juce::int64) length;

        return -1;
    }

    void cancel()
    {
        // The flag also makes both callbacks return 0, which curl treats as a failed write and
        // ends the transfer.
        cancelled = true;

        // Wakes a poll in progress on the reading thread; curl allows this from any thread.
        if (multi != nullptr)
            curl_multi_wakeup (multi);
    }

    // Copies pending bytes first. When none are left, it frees the buffer and steps the transfer
    // for more, until the request is filled, the transfer ends or it is cancelled. For example,
    // with 10 pending bytes and maxBytesToRead 4, it copies 4, moves pendingStart to 4 and leaves
    // 6 for the next call.
    int read (void* destBuffer, int maxBytesToRead)
    {
        int numRead = 0;

        while (numRead < maxBytesToRead && ! cancelled)
        {
            if (hasPendingData())
            {
                const auto available = pending.getSize() - pendingStart;
                const auto count = juce::jmin ((size_t) (maxBytesToRead - numRead), available);
                std::memcpy (juce::addBytesToPointer (destBuffer, numRead),
                             juce::addBytesToPointer (pending.getData(), pendingStart),
                             count);
                pendingStart += count;
                numRead += (int) count;
                continue;
            }

            // Emptying the buffer once it is drained keeps it from growing over a long body, and
            // pendingStart must return to 0 along with it.
            pending.reset();
            pendingStart = 0;

            if (finished || ! configured)
                break;

            step();
        }

        position += numRead;
        return numRead;
    }

private:
    bool hasPendingData() const noexcept { return pendingStart < pending.getSize(); }

    // Runs one round of the transfer. A perform error marks it failed and finished. When nothing
    // is running any more, the done message gives the transfer's result. Otherwise it waits at
    // most 500 ms for socket activity, so the loops in connect and read check the cancelled flag
    // at least that often, even without a wakeup.
    void step()
    {
        int running = 0;

        if (curl_multi_perform (multi, &running) != CURLM_OK)
        {
            failed = finished = true;
            return;
        }

        if (running == 0)
        {
            int queued = 0;

            while (auto* message = curl_multi_info_read (multi, &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    failed = message->data.result != CURLE_OK;

            finished = true;
            return;
        }

        // The wait is skipped while bytes are pending, so the caller can hand them out at once.
        if (! hasPendingData() && ! cancelled)
            curl_multi_poll (multi, nullptr, 0, 500, nullptr);
    }

    // size * count is the byte count of the chunk. Returning any other count, as the cancelled
    // case does, makes curl abort.
    static size_t writeCallback (char* data, size_t size, size_t count, void* userData)
    {
        auto& self = *static_cast<Pimpl*> (userData);

        if (self.cancelled)
            return 0;

        self.pending.append (data, size * count);
        return size * count;
    }

    static size_t headerCallback (char* data, size_t size, size_t count, void* userData)
    {
        auto& self = *static_cast<Pimpl*> (userData);

        if (self.cancelled)
            return 0;

        // Every response of a redirect chain starts with its status line: only the last
        // response's headers count.
        self.headers.addLine (data, size * count);
        return size * count;
    }

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool configured = false;
    juce::String address, userAgent;

    // Atomic because cancel() writes it from another thread while the callbacks and loops read it.
    // The other flags are used only by the reading thread.
    std::atomic<bool> cancelled { false };
    bool finished = false, failed = false;
    int statusCode = -1;
    ResponseHeaders headers;

    // Body bytes received but not yet read; pendingStart is the offset of the first unread byte.
    juce::MemoryBlock pending;
    size_t pendingStart = 0;
    // The number of body bytes read() has handed out so far.
    juce::int64 position = 0;
};

#else

// Here juce::WebInputStream does all the work; the false argument makes it a GET rather than a
// POST.
class WebRequestStream::Pimpl
{
public:
    Pimpl (const juce::URL& url, int connectionTimeoutMilliseconds, int numRedirectsToFollow)
        : stream (url, false)
    {
        stream.withConnectionTimeout (connectionTimeoutMilliseconds);
        stream.withNumRedirectsToFollow (numRedirectsToFollow);
    }

    bool connect()                                { return stream.connect (nullptr) && ! stream.isError(); }
    int getStatusCode()                           { return stream.getStatusCode(); }
    juce::StringPairArray getResponseHeaders()    { return stream.getResponseHeaders(); }
    bool isError() const                          { return stream.isError(); }
    bool isExhausted()                            { return stream.isExhausted(); }
    juce::int64 getPosition()                     { return stream.getPosition(); }
    juce::int64 getTotalLength()                  { return stream.getTotalLength(); }
    void cancel()                                 { stream.cancel(); }
    int read (void* destBuffer, int maxBytesToRead) { return stream.read (destBuffer, maxBytesToRead); }

private:
    juce::WebInputStream stream;
};

#endif

WebRequestStream::WebRequestStream (const juce::URL& url, int connectionTimeoutMilliseconds, int numRedirectsToFollow)
    : pimpl (std::make_unique<Pimpl> (url, connectionTimeoutMilliseconds, numRedirectsToFollow))
{
}

WebRequestStream::~WebRequestStream() = default;

bool WebRequestStream::connect()
{
    const auto connected = pimpl->connect();
    // Status and headers are copied whatever connect returns, so the getters never have to reach
    // into the Pimpl.
    statusCode = pimpl->getStatusCode();
    responseHeaders = pimpl->getResponseHeaders();
    return connected;
}

bool WebRequestStream::isError() const                          { return pimpl->isError(); }
void WebRequestStream::cancel()                                 { pimpl->cancel(); }
juce::int64 WebRequestStream::getTotalLength()                  { return pimpl->getTotalLength(); }
bool WebRequestStream::isExhausted()                            { return pimpl->isExhausted(); }
int WebRequestStream::read (void* destBuffer, int maxBytesToRead) { return pimpl->read (destBuffer, maxBytesToRead); }
juce::int64 WebRequestStream::getPosition()                     { return pimpl->getPosition(); }

// Seeking to the current position succeeds without moving; every other position fails.
bool WebRequestStream::setPosition (juce::int64 newPosition)
{
    // A web reply can only be read forwards.
    return newPosition == getPosition();
}
