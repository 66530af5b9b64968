#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include "Core/Object.h"

// The update server of the tests: tests/support/update_test_server.py, started on loopback
// in a folder of its own and killed when this object goes. Each case is a name in the
// request path, answered as setCase describes it.
class UpdateTestServer
{
public:
    UpdateTestServer();
    ~UpdateTestServer();

    bool isRunning() const noexcept { return port > 0; }

    // The check URL that a query is given for a case: http://127.0.0.1:port/<case>/updates/check.json
    juce::URL getCheckUrl (const juce::String& caseName) const;

    // http://127.0.0.1:port/<case>/<rest>: any page that the case answers.
    juce::String getPageUrl (const juce::String& caseName, const juce::String& rest) const;

    // description: status, headers (ordered name/value pairs), redirects, stall (see the script).
    void setCase (const juce::String& caseName, const juce::var& description, const juce::MemoryBlock& body = {});

    // The file the server reads a case's body from as it sends it: a test may write a body
    // too large to hold in memory there after setCase.
    juce::File getBodyFile (const juce::String& caseName) const;

    struct Request
    {
        juce::String path;          // with the query string
        juce::int64 timeMs = 0;     // arrival, milliseconds since the epoch
        juce::String agent;         // the client's User-Agent header
    };

    std::vector<Request> getRequests() const;

    // Runs the message loop until the server has seen this many requests, or a generous time is up.
    bool waitForRequests (size_t count) const;

private:
    juce::File folder;
    juce::ChildProcess process;
    int port = 0;
};

// A 1024-bit RSA key pair with the public exponent 65537, made once per test process, and
// the signatures the update server would send with it.
struct UpdateTestKey
{
    static const UpdateTestKey& get();

    // "010001,<modulus>": the public key text the update client is built with.
    juce::String publicKeyText;
    juce::RSAKey publicKey, privateKey;

    // The hexadecimal signature of the body: the digest in the 32 least significant bytes,
    // lowest first, and one bit above them so that the number never has fewer bytes.
    juce::String sign (const juce::MemoryBlock& body) const;

    // The same for a number chosen by the caller.
    juce::String signNumber (juce::BigInteger number) const;
};

// Counts how often a signal without arguments fires.
struct SignalCounter : public Object
{
    juce::String getClassName() const override { return "SignalCounter"; }
    void count() { ++numFired; }

    int numFired = 0;
};

namespace UpdateTestHelpers
{
juce::MemoryBlock toBlock (const juce::String& text);

// A ready reply for the query with this installation id: a newer version and one message.
juce::String makeReply (const juce::String& uuid, int versionAvailable = 0x10001);

// The lines of a captured log that belong to the update client, without the request line.
juce::StringArray withoutRequestLine (const juce::StringArray& lines);
} // namespace UpdateTestHelpers
