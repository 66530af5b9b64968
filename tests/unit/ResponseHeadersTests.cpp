/*
 * Feeds ResponseHeaders raw response lines one at a time through addLine and checks what
 * toStringPairArray and size report. The first test covers the parsing rules: a later status line
 * starts the collection over, names match without regard to case, values are trimmed, repeated
 * names are joined with commas, bytes outside printable ASCII are dropped and lines without a
 * colon are skipped. The second checks that a very large header set is still collected, counted
 * and joined correctly.
 */
#include <gtest/gtest.h>

#include "Platform/Http/ResponseHeaders.h"

namespace
{
void addLine (ResponseHeaders& headers, const std::string& line)
{
    headers.addLine (line.data(), line.size());
}
} // namespace

TEST (ResponseHeaders, KeepsTheLastResponsesAsciiHeadersJoiningRepeats)
{
    ResponseHeaders headers;
    addLine (headers, "HTTP/1.1 302 Found\r\n");
    addLine (headers, "Location: /elsewhere\r\n");
    // A second status line, lowercase here, starts over: the 302's Location is discarded, so
    // location reads empty and only three names remain.
    addLine (headers, "http/1.1 200 OK\r\n");
    addLine (headers, "Content-Type:  application/json \r\n");
    addLine (headers, "x-note: a\r\n");
    addLine (headers, "X-NOTE: b\r\n");
    // The literal is split after \xec and \x01 so the letters after them are not read as further
    // hex digits; the expected aAb shows those bytes and \xf0 removed.
    addLine (headers, std::string ("X-Bytes: a\xec" "A\x01" "b\xf0\r\n"));
    addLine (headers, "no colon here\r\n");
    addLine (headers, "\r\n");

    const auto pairs = headers.toStringPairArray();
    EXPECT_EQ (pairs.size(), 3);
    EXPECT_EQ (pairs["location"], "");
    EXPECT_EQ (pairs["content-type"], "application/json");
    EXPECT_EQ (pairs["X-Note"], "a,b");
    EXPECT_EQ (pairs["x-bytes"], "aAb");
}

// Each line costs the same however many came before it: with a search through the
// headers per line (or a copy of the joined value per repeat) these would take hours.
TEST (ResponseHeaders, VeryManyHeadersAreCollectedInLinearTime)
{
    constexpr int numHeaders = 100000;
    ResponseHeaders headers;
    addLine (headers, "HTTP/1.1 200 OK\r\n");

    for (int i = 0; i < numHeaders; ++i)
    {
        addLine (headers, "X-Header-" + std::to_string (i) + ": " + std::to_string (i) + "\r\n");
        addLine (headers, "X-Repeated: v\r\n");
    }

    // numHeaders distinct X-Header names plus the single X-Repeated name give 100001 entries.
    EXPECT_EQ (headers.size(), numHeaders + 1);

    const auto pairs = headers.toStringPairArray();
    EXPECT_EQ (pairs.size(), numHeaders + 1);
    EXPECT_EQ (pairs["x-header-99999"], "99999");
    // numHeaders one-character values joined by numHeaders - 1 commas give 2 * numHeaders - 1
    // characters, 199999 here.
    EXPECT_EQ (pairs["X-Repeated"].length(), 2 * numHeaders - 1);
}
