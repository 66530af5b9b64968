/*
 * Runs the update test server as a Python child process in a fresh temp folder and reads its port
 * from the first line the script prints. Cases are files in that folder, <case>.json for the
 * description and <case>.body for the body. Received requests are read back from requests.log
 * there. Also builds the process-wide RSA test key, signs bodies with it, and holds helpers that
 * build reply text and filter log lines. Until a port has been read the server's URLs mean
 * nothing; the destructor kills the process and deletes the folder.
 */
#include "UpdateTestSupport.h"

#include <juce_events/juce_events.h>

#include "TestEnvironment.h"

#ifndef ZELK_TEST_PYTHON
 #error "ZELK_TEST_PYTHON must name the Python interpreter that runs the test server"
#endif

// Each failing step returns with port still 0, which isRunning reports as not running.
UpdateTestServer::UpdateTestServer()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("update-server", {}, false))
{
    if (! folder.createDirectory())
        return;

    const juce::StringArray command { ZELK_TEST_PYTHON,
                                      ZELK_TEST_SOURCE_DIR "/support/update_test_server.py",
                                      folder.getFullPathName() };

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return;

    // The first line is "PORT <number>"; reading stops at its end or when the script fails.
    juce::String line;

    // Reads one byte at a time so that nothing past the first newline is consumed; a read that
    // returns other than one byte also stops the loop.
    for (char character = 0; process.readProcessOutput (&character, 1) == 1 && character != '\n';)
        line += character;

    if (line.startsWith ("PORT "))
        port = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
}

UpdateTestServer::~UpdateTestServer()
{
    process.kill();
    // Waits up to 5000 ms for the process to end before the folder it writes to is deleted.
    process.waitForProcessToFinish (5000);
    folder.deleteRecursively();
}

juce::URL UpdateTestServer::getCheckUrl (const juce::String& caseName) const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/" + caseName + "/updates/check.json");
}

juce::String UpdateTestServer::getPageUrl (const juce::String& caseName, const juce::String& rest) const
{
    return "http://127.0.0.1:" + juce::String (port) + "/" + caseName + "/" + rest;
}

void UpdateTestServer::setCase (const juce::String& caseName, const juce::var& description, const juce::MemoryBlock& body)
{
    folder.getChildFile (caseName + ".json").replaceWithText (juce::JSON::toString (description));

    const auto bodyFile = getBodyFile (caseName);
    // The old body is deleted first, so an empty body leaves no file instead of an earlier case's
    // body.
    bodyFile.deleteFile();

    if (! body.isEmpty())
        bodyFile.replaceWithData (body.getData(), body.getSize());
}

juce::File UpdateTestServer::getBodyFile (const juce::String& caseName) const
{
    return folder.getChildFile (caseName + ".body");
}

std::vector<UpdateTestServer::Request> UpdateTestServer::getRequests() const
{
    std::vector<Request> requests;
    juce::StringArray lines;
    // One JSON object per line; lines that do not parse as an object are skipped.
    lines.addLines (folder.getChildFile ("requests.log").loadFileAsString());

    for (const auto& line : lines)
    {
        const auto entry = juce::JSON::parse (line);

        if (entry.isObject())
            requests.push_back ({ entry["path"].toString(), (juce::int64) entry["time"], entry["agent"].toString() });
    }

    return requests;
}

bool UpdateTestServer::waitForRequests (size_t count) const
{
    // Rereads the log file on each poll; runMessageLoopUntil sets the time limit.
    return TestEnvironment::runMessageLoopUntil ([&] { return getRequests().size() >= count; });
}

const UpdateTestKey& UpdateTestKey::get()
{
    // Built once, on first use, as a function-local static, whose initialisation C++ makes
    // thread-safe; every test in the process reuses it.
    static const UpdateTestKey key = []
    {
        const juce::BigInteger exponent (65537);
        const juce::BigInteger one (1);

        for (;;)
        {
            // Two 512-bit probable primes. The loop repeats until their product has exactly 1024
            // bits and 65537 shares no factor with p-1 or q-1, so the private exponent exists.
            auto p = juce::Primes::createProbablePrime (512, 30, nullptr, 0);
            auto q = juce::Primes::createProbablePrime (512, 30, nullptr, 0);
            const auto modulus = p * q;

            // A modulus of exactly 1024 bits, as the product's key has.
            if (p == q || modulus.getHighestBit() != 1023)
                continue;

            const auto phi = (p - one) * (q - one);

            if (! exponent.findGreatestCommonDivisor (p - one).isOne()
                || ! exponent.findGreatestCommonDivisor (q - one).isOne())
                continue;

            auto privateExponent = exponent;
            // privateExponent becomes the inverse of 65537 modulo phi.
            privateExponent.inverseModulo (phi);

            UpdateTestKey result;
            // 010001 is 65537 in hexadecimal, followed by a comma and the modulus in hexadecimal.
            result.publicKeyText = "010001," + modulus.toString (16);
            result.publicKey = juce::RSAKey (result.publicKeyText);
            result.privateKey = juce::RSAKey (privateExponent.toString (16) + "," + modulus.toString (16));
            return result;
        }
    }();

    return key;
}

juce::String UpdateTestKey::sign (const juce::MemoryBlock& body) const
{
    juce::BigInteger number;
    number.loadFromMemoryBlock (juce::SHA256 (body).getRawData());
    // Bit 256 lies just above the 32 digest bytes.
    number.setBit (256);
    return signNumber (number);
}

juce::String UpdateTestKey::signNumber (juce::BigInteger number) const
{
    // Raises the number to the private exponent modulo the modulus in place; the result goes out
    // as hexadecimal text.
    privateKey.applyToValue (number);
    return number.toString (16);
}

namespace UpdateTestHelpers
{
juce::MemoryBlock toBlock (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::String makeReply (const juce::String& uuid, int versionAvailable)
{
    // The uuid is inserted without escaping, so it must contain no quotes or backslashes.
    return R"({"uuid": ")" + uuid + R"(", "status": "ok", "version_available": )" + juce::String (versionAvailable)
         + R"(, "release_notes": "https://example.com/notes", "messages": [{"id": 7, "url": "https://example.com/message"}]})";
}

juce::StringArray withoutRequestLine (const juce::StringArray& lines)
{
    juce::StringArray result;

    for (const auto& line : lines)
        if (! line.startsWith ("void __cdecl UpdateQuery::execute("))
            result.add (line);

    return result;
}
} // namespace UpdateTestHelpers
