/*
 * Drives an UpdateQuery against the local test server, one case per table row. Each row becomes a
 * body and a server description (status, ordered headers, redirects, stall), stored under a fresh
 * case name. A new query with fresh settings is then executed against that case's check URL. The
 * message loop runs until the query's download thread is gone, or, for stalling rows, the query is
 * destroyed while its request hangs. The captured log and the updatesAvailable count are then
 * compared with the row's expectations; a second table checks replies whose headers carry bytes
 * above 7F.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestEnvironment.h"
#include "Update/UpdateQuery.h"
#include "Update/UpdateQueryDownloadThread.h"
#include "UpdateTestSupport.h"

using UpdateTestHelpers::toBlock;

namespace
{
// Written both into the settings' UUID and into the reply's uuid field, so the two agree in every
// case.
constexpr auto installationId = "9d1e4b7c2a5f48e3b6c0d9a8f7e6d5c4";
// The exact and only log line expected from a row whose signature header is present but does not
// match the body; every other row expects no line once the request line is removed.
constexpr auto signatureFailure = "void __cdecl UpdateQuery::handleFinished(void): signature verification failed";
// Checked absent in every row, stalled ones included.
constexpr auto forcedKill = "!! killing thread by force !!";
// 0x200000 bytes is 2 MiB: a body of exactly this size is expected to parse, one byte more is not.
constexpr size_t bodyLimit = 0x200000;

enum class Body { reply, empty, exactlyAtLimit, oneByteOverLimit };
// missing leaves the header out, while empty sends it with no value; paddedToLimit and
// paddedOverLimit add leading zeros.
enum class Signature { valid, upperCase, oneDigitWrong, ofAnotherBody, missing, empty, paddedToLimit, paddedOverLimit };
enum class Position { first, middle, last };
// beforeHead and inBody reach the server's description as stall "head" and "body".
enum class Stall { none, beforeHead, inBody };

// One case of the first table: the defaults describe a well-formed exchange, and the last two
// fields are what the test expects.
struct Row
{
    const char* name;
    Body body = Body::reply;
    Signature signature = Signature::valid;
    Position position = Position::middle;
    const char* headerName = "X-Updater-Signature";
    int status = 200;
    int redirects = 0;
    Stall stall = Stall::none;

    bool parsed = false;            // the reply arrived, verified and announced the update
    bool signatureFailed = false;   // the one log line of a reply that does not verify
};

juce::MemoryBlock makeBody (Body body)
{
    const auto reply = UpdateTestHelpers::makeReply (installationId);

    // Whitespace inside the object pads the reply to a size and keeps it valid JSON.
    const auto padTo = [&reply] (size_t size)
    {
        // Requires size to be at least the reply's length, which holds for both limits. The result
        // is "{", then padding spaces, then the reply without its own brace, so its length is 1 +
        // (size - N) + (N - 1) = size.
        const auto padding = size - (size_t) reply.getNumBytesAsUTF8();
        return toBlock ("{" + juce::String::repeatedString (" ", (int) padding) + reply.substring (1));
    };

    switch (body)
    {
        case Body::reply:             return toBlock (reply);
        case Body::empty:             return {};
        case Body::exactlyAtLimit:    return padTo (bodyLimit);
        case Body::oneByteOverLimit:  return padTo (bodyLimit + 1);
    }

    // Only reached for a value outside the enumeration.
    return {};
}

// Derives the signature header's value from the valid signature of body made with the test key.
juce::String makeSignature (Signature kind, const juce::MemoryBlock& body)
{
    const auto& key = UpdateTestKey::get();
    const auto signature = key.sign (body);

    switch (kind)
    {
        case Signature::valid:            return signature;
        case Signature::upperCase:        return signature.toUpperCase();
        // Well-formed, but computed over other bytes, so it does not match this body.
        case Signature::ofAnotherBody:    return key.sign (toBlock ("another body"));
        case Signature::missing:
        // Both give an empty string; makeCase leaves the header out only for missing.
        case Signature::empty:            return {};
        // Leading zeros bring the text to 1024 characters, the longest the rows expect to be
        // accepted; paddedOverLimit adds 4096 zeros and goes past it.
        case Signature::paddedToLimit:    return juce::String::repeatedString ("0", 1024 - signature.length()) + signature;
        case Signature::paddedOverLimit:  return juce::String::repeatedString ("0", 4096) + signature;

        case Signature::oneDigitWrong:
        {
            // A '7' in the middle becomes '8' and anything else becomes '7', so the digit always
            // differs and the text stays hexadecimal.
            const auto middle = signature.length() / 2;
            const auto digit = signature[middle] == '7' ? juce::String ("8") : juce::String ("7");
            return signature.replaceSection (middle, 1, digit);
        }
    }

    return {};
}

// Turns a row into the server's description. Headers are an ordered list of [name, value] pairs,
// with the signature placed first, between Content-Type and Cache-Control, or last, as
// row.position says.
juce::var makeCase (const Row& row, const juce::MemoryBlock& body)
{
    juce::Array<juce::var> headers;
    const auto addHeader = [&headers] (const juce::String& name, const juce::String& value)
    {
        headers.add (juce::Array<juce::var> { name, value });
    };

    const auto addSignature = [&]
    {
        if (row.signature != Signature::missing)
            addHeader (row.headerName, makeSignature (row.signature, body));
    };

    if (row.position == Position::first)
        addSignature();

    addHeader ("Content-Type", "application/json");

    if (row.position == Position::middle)
        addSignature();

    addHeader ("Cache-Control", "no-store");
    // A stalled body announces a length of its own.
    if (row.stall != Stall::inBody)
        addHeader ("Content-Length", juce::String ((juce::int64) body.getSize()));

    if (row.position == Position::last)
        addSignature();

    // The returned var holds a reference to this object, which keeps it alive for as long as the
    // var exists.
    auto* description = new juce::DynamicObject();
    description->setProperty ("status", row.status);
    description->setProperty ("headers", headers);
    description->setProperty ("redirects", row.redirects);

    if (row.stall != Stall::none)
        description->setProperty ("stall", row.stall == Stall::beforeHead ? "head" : "body");

    return description;
}

// Each query gets its own properties file, a not-yet-existing name in the temp folder, so no state
// carries over from one row to the next.
std::unique_ptr<juce::PropertiesFile> makeSettings (const juce::String& uuid)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("settings", ".xml");
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    auto settings = std::make_unique<juce::PropertiesFile> (file, options);
    settings->setValue ("UUID", uuid);
    return settings;
}
} // namespace

TEST (UpdateQueryTransfer, OnlyAWholeSignedReplyIsParsed)
{
    // Fields in order: name, body, signature, position, header name, status, redirects, stall,
    // parsed, signatureFailed. The boundaries come in pairs: exactly at and one over 2 MiB, five
    // and six redirects, a 1024-character signature and a longer one.
    const Row rows[] {
        { "valid signature among other headers", Body::reply, Signature::valid, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, true, false },
        { "signature header first", Body::reply, Signature::valid, Position::first, "X-Updater-Signature", 200, 0, Stall::none, true, false },
        { "signature header last", Body::reply, Signature::valid, Position::last, "X-Updater-Signature", 200, 0, Stall::none, true, false },
        { "header name in other letter case", Body::reply, Signature::valid, Position::middle, "x-UPDATER-signature", 200, 0, Stall::none, true, false },
        { "upper-case hexadecimal", Body::reply, Signature::upperCase, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, true, false },
        { "one wrong digit", Body::reply, Signature::oneDigitWrong, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, false, true },
        { "signature of another body", Body::reply, Signature::ofAnotherBody, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, false, true },
        { "signature header missing", Body::reply, Signature::missing, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, false, false },
        { "signature header empty", Body::reply, Signature::empty, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, false, false },
        { "empty body, its valid signature", Body::empty, Signature::valid, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, false, false },
        { "empty body, another body's signature", Body::empty, Signature::ofAnotherBody, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, false, true },
        { "body of exactly 2 MiB", Body::exactlyAtLimit, Signature::valid, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, true, false },
        { "body one byte over 2 MiB", Body::oneByteOverLimit, Signature::valid, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, false, false },
        { "status 500", Body::reply, Signature::valid, Position::middle, "X-Updater-Signature", 500, 0, Stall::none, false, false },
        { "five redirects", Body::reply, Signature::valid, Position::middle, "X-Updater-Signature", 200, 5, Stall::none, true, false },
        { "six redirects", Body::reply, Signature::valid, Position::middle, "X-Updater-Signature", 200, 6, Stall::none, false, false },
        { "signature with leading zeros up to the length limit", Body::reply, Signature::paddedToLimit, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, true, false },
        { "signature longer than the length limit", Body::reply, Signature::paddedOverLimit, Position::middle, "X-Updater-Signature", 200, 0, Stall::none, false, true },
        { "server never answers", Body::reply, Signature::valid, Position::middle, "X-Updater-Signature", 200, 0, Stall::beforeHead, false, false },
        { "server stalls in the body", Body::reply, Signature::valid, Position::middle, "X-Updater-Signature", 200, 0, Stall::inBody, false, false },
    };

    UpdateTestServer server;
    // A server that never printed its port fails the whole test here.
    ASSERT_TRUE (server.isRunning());

    int caseIndex = 0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        // Names transfer1, transfer2 and so on keep each row's description and body files apart on
        // the one server.
        const auto caseName = "transfer" + juce::String (++caseIndex);
        const auto body = makeBody (row.body);
        server.setCase (caseName, makeCase (row, body), body);
        // Counted before execution, so that for stalled rows, waiting for one more request means
        // this row's request has reached the server.
        const auto numRequestsBefore = server.getRequests().size();

        UpdateQuery::Options options;
        options.productName = "Zelk";
        // 0x10000 is older than the reply's default version_available of 0x10001, so a parsed
        // reply announces an update.
        options.version = 0x10000;
        options.publicKey = UpdateTestKey::get().publicKeyText;
        options.url = server.getCheckUrl (caseName);

        const auto settings = makeSettings (installationId);
        SignalCounter counter;
        CapturingLogger log;
        auto query = std::make_unique<UpdateQuery> (options);
        query->updatesAvailable.connect<&SignalCounter::count> (&counter);
        // settings is declared before query, so it is destroyed after it.
        query->execute (settings.get());

        if (row.stall == Stall::none)
        {
            // Completion shows as downloadThread becoming null while the message loop runs; the
            // assertion fails the row if that never happens.
            ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return query->downloadThread == nullptr; }));
        }
        else
        {
            // The plug-in is removed while its request hangs: the transfer must end from
            // this side within the stop time-out, not by killing the thread.
            ASSERT_TRUE (server.waitForRequests (numRequestsBefore + 1));
            // The thread must still exist here, so that the reset below really ends a transfer
            // that is in progress.
            ASSERT_NE (query->downloadThread, nullptr);

            query.reset();
            // Runs the message loop for 100 ms after destruction, before the log and the counter
            // are checked.
            TestEnvironment::runMessageLoopFor (100);
        }

        const auto lines = UpdateTestHelpers::withoutRequestLine (log.getLines());
        EXPECT_FALSE (lines.contains (forcedKill));
        // Either exactly the one signature-failure line or nothing at all.
        EXPECT_EQ (lines, row.signatureFailed ? juce::StringArray (signatureFailure) : juce::StringArray());
        EXPECT_EQ (counter.numFired, row.parsed ? 1 : 0);

        // Only rows that parse still have their query: stalled rows reset it, and none of them
        // expects a parse.
        if (row.parsed)
        {
            // Both values come from makeReply's defaults.
            EXPECT_EQ (query->getLatestVersion().version, 0x10001);
            ASSERT_EQ (query->getMessages().size(), 1u);
            EXPECT_EQ (query->getMessages()[0].id, 7);
        }
    }
}

TEST (UpdateQueryTransfer, HeaderBytesThatAreNotAsciiAreDropped)
{
    // The test server sends each character of a header as one byte (Latin-1), so "\u00ec"
    // goes out as the byte EC.
    const struct
    {
        const char* name;
        const char* extraName;
        const char* extraValue;
        int signatureInsertAt;      // where a non-ASCII byte goes into the signature; -1: nowhere
        const char* signatureName;
        bool parsed;
    } rows[] {
        { "EC 41 in another header's value", "X-Note", "a\u00ecAb", -1, "X-Updater-Signature", true },
        { "lead byte ending another header's value", "X-Note", "ab\u00f0", -1, "X-Updater-Signature", true },
        { "bytes above 7F in a header's name", "X-\u00ec\u00ecNote", "text", -1, "X-Updater-Signature", true },
        { "a byte above 7F inside the signature", "X-Note", "text", 40, "X-Updater-Signature", true },
        { "a byte above 7F splitting the signature's name", "X-Note", "text", -1, "X-Updater-\u00ecSignature", true },
    };

    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    int caseIndex = 0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        const auto caseName = "headerbytes" + juce::String (++caseIndex);
        const auto body = toBlock (UpdateTestHelpers::makeReply (installationId));
        auto signature = UpdateTestKey::get().sign (body);

        // Inserts the character at position 40. The row still expects the reply to verify, which
        // holds only if that byte does not reach the signature check.
        if (row.signatureInsertAt >= 0)
            signature = signature.substring (0, row.signatureInsertAt) + juce::String::fromUTF8 ("\u00ec") + signature.substring (row.signatureInsertAt);

        juce::Array<juce::var> headers;
        headers.add (juce::Array<juce::var> { "Content-Type", "application/json" });
        headers.add (juce::Array<juce::var> { juce::String::fromUTF8 (row.extraName), juce::String::fromUTF8 (row.extraValue) });
        // The signature header is always last, after the extra header whose bytes are under test.
        headers.add (juce::Array<juce::var> { juce::String::fromUTF8 (row.signatureName), signature });

        auto* description = new juce::DynamicObject();
        description->setProperty ("headers", headers);
        // The description carries headers only: no status, redirects or stall.
        server.setCase (caseName, description, body);

        UpdateQuery::Options options;
        options.version = 0x10000;
        options.publicKey = UpdateTestKey::get().publicKeyText;
        options.url = server.getCheckUrl (caseName);

        const auto settings = makeSettings (installationId);
        SignalCounter counter;
        // Held by value: no row here stalls, so the query is never destroyed early.
        UpdateQuery query (options);
        query.updatesAvailable.connect<&SignalCounter::count> (&counter);
        query.execute (settings.get());

        ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return query.downloadThread == nullptr; }));
        EXPECT_EQ (counter.numFired, row.parsed ? 1 : 0);
    }
}
