/*
 * Tests for how UpdateQuery reads a check reply. parseReply gives a fresh query a fixed
 * installation id and running version, counts its updatesAvailable signals, captures its log, and
 * returns what the parse left behind. The table test fixes which replies are taken and which are
 * refused, including limits on nesting depth and number length that refuse a whole reply. Further
 * tests map every key to its field, show that version keys are read only for a newer version,
 * clamp message ids, check UTF-8 decoding and read the expiry flag from any JSON type.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "Update/UpdateQuery.h"
#include "UpdateTestSupport.h"

namespace
{
// Each expected log line starts with this function signature, as the logger writes it before the
// message text.
constexpr auto parseTag = "void __cdecl UpdateQuery::parse(const class juce::String &): ";
// Each query gets this id as its uuid. A reply is taken only when its "uuid" is exactly this text;
// an uppercase copy is refused.
constexpr auto installationId = "5f0c2a8e9b7d4e61a3c5b2f1d0e9c8a7";

juce::String withId (const juce::String& keys)
{
    // For example, withId ("\"a\": 1") gives {"uuid": "<id>", "a": 1}. Empty keys give an object
    // holding only the uuid.
    return juce::String (R"({"uuid": ")") + installationId + "\"" + (keys.isEmpty() ? "" : ", " + keys) + "}";
}

// An array nested this many levels deep, objects and arrays by turns.
juce::String nested (int depth)
{
    juce::String open, close;

    // Depth 3 traces as follows: i = 0 adds "[", i = 1 adds "{\"k\": ", i = 2 adds "[". The result
    // is [{"k": [1]}]. close is prepended each time, so the brackets pair up in reverse.
    for (int i = 0; i < depth; ++i)
    {
        open << (i % 2 == 0 ? "[" : "{\"k\": ");
        close = (i % 2 == 0 ? "]" : "}") + close;
    }

    return open + "1" + close;
}

// Everything a parse leaves observable, copied out before the query and its logger are destroyed.
struct ParseResult
{
    int numSignals = 0;
    juce::StringArray logLines;
    UpdateQuery::VersionInfo version;
    std::vector<UpdateQuery::Message> messages;
    bool hasUpdates = false;
};

// The default running version 0x10000 is 65536, so 65537 is "newer" and 65536 is "same" in the
// table.
ParseResult parseReply (const juce::String& text, int runningVersion = 0x10000)
{
    UpdateQuery::Options options;
    options.version = runningVersion;

    SignalCounter counter;
    // The logger is created before the query, so it already captures when parse writes.
    CapturingLogger log;
    UpdateQuery query (options);
    query.uuid = installationId;
    // Connected before parse, or a signal fired during parse would go uncounted.
    query.updatesAvailable.connect<&SignalCounter::count> (&counter);

    query.parse (text);

    return { counter.numFired, log.getLines(), query.getLatestVersion(), query.getMessages(), query.hasUpdates() };
}
} // namespace

TEST (UpdateQueryParse, RepliesAreTakenOrRefusedAsTheirKeysSay)
{
    // One reply and all it must produce. version and numMessages are the parsed values, with 0 for
    // a refused reply.
    struct Row
    {
        const char* name;
        juce::String reply;
        juce::String logLine;     // empty: nothing is logged
        bool signals;
        int version;
        size_t numMessages;
    };

    // The rows show the following. A reply that is not a JSON object is refused without a log
    // line. A missing or different uuid logs one line. A reply without a "status" key is refused,
    // but a status of any value counts, even false, 0 or null. The version must be above 65536 and
    // may be given as text. Messages count only as objects inside an array. Nesting deeper than 64
    // levels, integers of 19 digits or exponents of 10 digits refuse the whole reply, while digits
    // and brackets inside double-quoted texts are not counted.
    const Row rows[] {
        { "not JSON", "this is not JSON", {}, false, 0, 0 },
        { "top-level array", "[" + withId (R"("status": 1, "version_available": 65537)") + "]", {}, false, 0, 0 },
        { "top-level number", "65537", {}, false, 0, 0 },
        { "empty text", "", {}, false, 0, 0 },
        { "no uuid", R"({"status": "ok", "version_available": 65537})", "No response UUID", false, 0, 0 },
        { "other uuid", R"({"uuid": "00000000000000000000000000000000", "status": "ok", "version_available": 65537})",
          "Request and response UUID don't match", false, 0, 0 },
        { "uuid in other letter case", juce::String (R"({"uuid": ")") + juce::String (installationId).toUpperCase()
                                          + R"(", "status": "ok", "version_available": 65537})",
          "Request and response UUID don't match", false, 0, 0 },
        { "no status, newer version and a message", withId (R"("version_available": 65537, "messages": [{"id": 1}])"),
          {}, false, 0, 0 },
        { "status only", withId (R"("status": "ok")"), {}, false, 0, 0 },
        { "same version", withId (R"("status": "ok", "version_available": 65536)"), {}, false, 0, 0 },
        { "older version", withId (R"("status": "ok", "version_available": 255)"), {}, false, 0, 0 },
        { "one version more", withId (R"("status": "ok", "version_available": 65537)"), {}, true, 65537, 0 },
        { "status false counts", withId (R"("status": false, "version_available": 65537)"), {}, true, 65537, 0 },
        { "status 0 counts", withId (R"("status": 0, "version_available": 65537)"), {}, true, 65537, 0 },
        { "status null counts", withId (R"("status": null, "version_available": 65537)"), {}, true, 65537, 0 },
        { "version as text", withId (R"("status": "ok", "version_available": "131072")"), {}, true, 131072, 0 },
        { "negative version", withId (R"("status": "ok", "version_available": -1)"), {}, false, 0, 0 },
        { "two messages, no newer version", withId (R"("status": "ok", "messages": [{"id": 1}, {"id": 2}])"),
          {}, true, 0, 2 },
        { "message without keys", withId (R"("status": "ok", "messages": [{}])"), {}, true, 0, 1 },
        { "empty messages", withId (R"("status": "ok", "messages": [])"), {}, false, 0, 0 },
        { "messages as object", withId (R"("status": "ok", "messages": {"id": 1})"), {}, false, 0, 0 },
        { "messages as text", withId (R"("status": "ok", "messages": "hello")"), {}, false, 0, 0 },
        { "only non-object messages", withId (R"("status": "ok", "messages": [1, "two", null, [3]])"), {}, false, 0, 0 },
        { "non-object messages among objects", withId (R"("status": "ok", "messages": [1, {"id": 5}, "x", {"id": 6}])"),
          {}, true, 0, 2 },
        { "version and messages", withId (R"("status": "ok", "version_available": 65537, "messages": [{"id": 5}])"),
          {}, true, 65537, 1 },
        { "version above the int range", withId (R"("status": "ok", "version_available": 1e10)"),
          {}, true, std::numeric_limits<int>::max(), 0 },
        { "version as text above the int range", withId (R"("status": "ok", "version_available": "99999999999")"),
          {}, true, std::numeric_limits<int>::max(), 0 },
        { "version as a 64-bit integer", withId (R"("status": "ok", "version_available": 4294967297)"),
          {}, true, std::numeric_limits<int>::max(), 0 },
        { "version below the int range", withId (R"("status": "ok", "version_available": -1e300)"), {}, false, 0, 0 },
        { "nested 64 deep", withId (R"("status": "ok", "version_available": 65537, "x": )" + nested (63)),
          {}, true, 65537, 0 },
        { "nested 65 deep", withId (R"("status": "ok", "version_available": 65537, "x": )" + nested (64)), {}, false, 0, 0 },
        { "nested 60000 deep", withId (R"("status": "ok", "version_available": 65537, "x": )" + nested (60000)),
          {}, false, 0, 0 },
        { "an integer of 18 digits", withId (R"("status": "ok", "version_available": 65537, "x": 123456789012345678)"),
          {}, true, 65537, 0 },
        { "an integer of 19 digits", withId (R"("status": "ok", "version_available": 65537, "x": -1234567890123456789)"),
          {}, false, 0, 0 },
        { "an exponent of 9 digits", withId (R"("status": "ok", "version_available": 65537, "x": 1.5e-000999999999)"),
          {}, true, 65537, 0 },
        { "an exponent of 10 digits", withId (R"("status": "ok", "version_available": 65537, "x": 1E+9999999999)"),
          {}, false, 0, 0 },
        { "a minus sign and spaces before the digits", withId (R"("status": "ok", "version_available": 65537, "x": -  5)"),
          {}, true, 65537, 0 },
        { "a minus sign at the end", withId (R"("status": "ok", "version_available": 65537)") + ", -", {}, false, 0, 0 },
        { "a minus sign before a letter", withId (R"("status": "ok", "version_available": 65537, "x": -a)"), {}, false, 0, 0 },
        { "long digit runs inside texts do not count", withId (R"("status": "ok", "version_available": 65537, "x": "12345678901234567890e12345678901")"),
          {}, true, 65537, 0 },
        { "a single-quoted text before deep nesting", withId (R"("status": "ok", "version_available": 65537, "q": '"', "x": )"
                                                             + nested (13000)),
          {}, false, 0, 0 },
        { "a single-quoted text before a long number", withId (R"("status": "ok", "version_available": 65537, "q": '"', "x": )"
                                                              + juce::String::repeatedString ("9", 40)),
          {}, false, 0, 0 },
        { "a closing bracket before any opening one", "]" + withId (R"("status": "ok", "version_available": 65537)"), {}, false, 0, 0 },
        { "single quotes inside texts are text", withId (R"("status": "ok", "version_available": 65537, "release_notes": "it's '")"),
          {}, true, 65537, 0 },
        { "brackets inside texts do not nest", withId (R"("status": "ok", "version_available": 65537, "release_notes": ")"
                                                       + juce::String::repeatedString ("[{\\\"", 100) + "\""),
          {}, true, 65537, 0 },
    };

    // Every row runs on a fresh query, so no row's result carries into the next. SCOPED_TRACE puts
    // the row name on any failure.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = parseReply (row.reply);

        // A taken reply fires the signal exactly once and sets hasUpdates; a refused one does
        // neither.
        EXPECT_EQ (result.numSignals, row.signals ? 1 : 0);
        EXPECT_EQ (result.hasUpdates, row.signals);
        EXPECT_EQ (result.version.version, row.version);
        EXPECT_EQ (result.messages.size(), row.numMessages);

        // An empty logLine demands no output at all. Otherwise exactly one line, the tag followed
        // by the text.
        if (row.logLine.isEmpty())
            EXPECT_TRUE (result.logLines.isEmpty()) << result.logLines.joinIntoString ("\n");
        else
            EXPECT_EQ (result.logLines, juce::StringArray (parseTag + row.logLine));
    }
}

TEST (UpdateQueryParse, EveryKeyLandsInItsField)
{
    const auto result = parseReply (withId (R"(
        "status": "ok",
        "version_available": 65793,
        "release_notes": "https://example.com/notes/1.1.1",
        "current_version_expired": true,
        "whitelist": ["https://example.com/*", 42, 1.5],
        "download": "https://example.com/Zelk-1.1.1.msi",
        "sha256": "ab12",
        "signature": "cd34",
        "file_name": "Zelk-1.1.1.msi",
        "after_download_action": "install",
        "unknown_key": "ignored",
        "messages": [
            { "id": 9, "url": "https://example.com/message/9", "whitelist": ["https://example.com/m/*"],
              "download": "https://example.com/extra.zip", "sha256": "ef56", "signature": "0708",
              "file_name": "extra.zip", "after_download_action": "reveal" },
            { "url": "https://example.com/message/plain", "whitelist": "not a list" }
        ])"));

    // One signal proves the reply was taken before its fields are compared.
    ASSERT_EQ (result.numSignals, 1);

    const auto& version = result.version;
    EXPECT_EQ (version.version, 65793);
    EXPECT_EQ (version.releaseNotes, "https://example.com/notes/1.1.1");
    EXPECT_TRUE (version.currentVersionExpired);
    // Whitelist entries of other types are kept as their text: 42 becomes "42" and 1.5 becomes
    // "1.5".
    EXPECT_EQ (version.whitelist, juce::StringArray ("https://example.com/*", "42", "1.5"));
    EXPECT_EQ (version.download.url, "https://example.com/Zelk-1.1.1.msi");
    EXPECT_EQ (version.download.sha256, "ab12");
    EXPECT_EQ (version.download.signature, "cd34");
    EXPECT_EQ (version.download.fileName, "Zelk-1.1.1.msi");
    EXPECT_EQ (version.download.afterDownloadAction, "install");

    // Each message has its own keys: nothing of the top level leaks into them.
    ASSERT_EQ (result.messages.size(), 2u);
    const auto& first = result.messages[0];
    EXPECT_EQ (first.id, 9);
    EXPECT_EQ (first.url, "https://example.com/message/9");
    EXPECT_EQ (first.whitelist, juce::StringArray ("https://example.com/m/*"));
    EXPECT_EQ (first.download.url, "https://example.com/extra.zip");
    EXPECT_EQ (first.download.sha256, "ef56");
    EXPECT_EQ (first.download.signature, "0708");
    EXPECT_EQ (first.download.fileName, "extra.zip");
    EXPECT_EQ (first.download.afterDownloadAction, "reveal");

    const auto& second = result.messages[1];
    // A message without "id" gets 0, and a whitelist that is not an array leaves the list empty.
    EXPECT_EQ (second.id, 0);
    EXPECT_EQ (second.url, "https://example.com/message/plain");
    EXPECT_TRUE (second.whitelist.isEmpty());
    EXPECT_TRUE (second.download.url.isEmpty());
    EXPECT_TRUE (second.download.fileName.isEmpty());
}

TEST (UpdateQueryParse, VersionKeysAreReadOnlyForANewerVersion)
{
    // Not newer: the top-level download keys and whitelist stay unread, the messages count.
    const auto result = parseReply (withId (R"("status": "ok", "version_available": 65536,
        "release_notes": "https://example.com/notes", "current_version_expired": true,
        "whitelist": ["https://example.com/*"], "download": "https://example.com/a.msi",
        "messages": [{"id": 3}])"));

    // The message alone makes the reply count: the signal fires while every version field keeps
    // its default.
    EXPECT_EQ (result.numSignals, 1);
    EXPECT_EQ (result.version.version, 0);
    EXPECT_TRUE (result.version.releaseNotes.isEmpty());
    EXPECT_FALSE (result.version.currentVersionExpired);
    EXPECT_TRUE (result.version.whitelist.isEmpty());
    EXPECT_TRUE (result.version.download.url.isEmpty());
    ASSERT_EQ (result.messages.size(), 1u);
    EXPECT_EQ (result.messages[0].id, 3);
}

// clearUpdates resets only the flag. The parsed version and messages stay readable afterwards.
TEST (UpdateQueryParse, ClearingTheUpdatesKeepsTheResults)
{
    UpdateQuery query ({});
    query.uuid = installationId;
    query.parse (withId (R"("status": "ok", "version_available": 65537, "messages": [{"id": 1}])"));

    ASSERT_TRUE (query.hasUpdates());
    query.clearUpdates();

    EXPECT_FALSE (query.hasUpdates());
    EXPECT_EQ (query.getLatestVersion().version, 65537);
    EXPECT_EQ (query.getMessages().size(), 1u);
}

// Numbers are clamped: 1e10 gives the int maximum and -1e10 the minimum. Texts are read as
// numbers: "nan" gives 0, the 30-digit text gives the maximum, "-1e99999999999" the minimum, and "
// 42abc" gives 42, skipping leading spaces and ignoring trailing letters. The long exponent is
// inside a text, so the number-length limit does not refuse the reply.
TEST (UpdateQueryParse, MessageIdsOutsideTheIntRangeAreClamped)
{
    const auto result = parseReply (withId (R"("status": "ok", "messages": [{"id": 1e10}, {"id": -1e10}, {"id": "nan"},)"
                                            R"({"id": "123456789012345678901234567890"}, {"id": "-1e99999999999"}, {"id": " 42abc"}])"));

    ASSERT_EQ (result.messages.size(), 6u);
    EXPECT_EQ (result.messages[0].id, std::numeric_limits<int>::max());
    EXPECT_EQ (result.messages[1].id, std::numeric_limits<int>::min());
    EXPECT_EQ (result.messages[2].id, 0);
    EXPECT_EQ (result.messages[3].id, std::numeric_limits<int>::max());
    EXPECT_EQ (result.messages[4].id, std::numeric_limits<int>::min());
    EXPECT_EQ (result.messages[5].id, 42);
}

// decodeReply returns the body as text when it is valid UTF-8. Any broken or cut-off sequence
// empties the whole result instead of replacing the bad bytes.
TEST (UpdateQueryParse, AReplyThatIsNotUtf8DecodesToNothing)
{
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* text;
    } rows[] {
        { "plain ASCII", { '{', '}' }, "{}" },
        { "two-byte character", { '"', 0xc3, 0xa9, '"' }, "\"\xc3\xa9\"" },
        { "lead byte at the end", { '{', '}', 0xec }, "" },
        { "lead byte before ASCII", { '"', 0xec, 0x41, '"' }, "" },
        { "lone continuation byte", { '"', 0x80, '"' }, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The byte vector becomes the memory block that a received body would arrive in.
        const juce::MemoryBlock body (row.bytes.data(), row.bytes.size());
        EXPECT_EQ (UpdateQuery::decodeReply (body), juce::String::fromUTF8 (row.text));
    }
}

// The reply offers a newer version because the expiry flag, like the other version keys, is read
// only then. Any nonzero number, "TRUE", "1" or a 23-digit text reads as expired. "0", "abc" and
// null do not, and the long text does not overflow.
TEST (UpdateQueryParse, TheExpiryFlagIsReadFromAnyTypeWithoutOverflow)
{
    const std::pair<const char*, bool> rows[] {
        { "true", true }, { "0", false }, { "2", true }, { "\"TRUE\"", true }, { "\"1\"", true }, { "\"0\"", false },
        { "\"abc\"", false }, { "\"99999999999999999999999\"", true }, { "null", false },
    };

    for (const auto& [flag, expired] : rows)
    {
        SCOPED_TRACE (flag);
        const auto result = parseReply (withId (juce::String (R"("status": "ok", "version_available": 65537, "current_version_expired": )") + flag));
        EXPECT_EQ (result.version.currentVersionExpired, expired);
    }
}
