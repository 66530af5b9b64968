/*
 * Tests for the check request UpdateQuery sends and for the check AudioProcessor makes on
 * creation. A local UpdateTestServer records every request. sendRequest runs one execute with a
 * settings file and waits for the request and for the query's download thread. ScopedRegistry
 * points an environment variable at an XML file of registry values, which the tests show deciding
 * the word_size parameter. The processor tests time the single delayed check, share one new id
 * between instances, and show that an instance destroyed early sends nothing.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

#include "AudioProcessor.h"
#include "TestEnvironment.h"
#include "Update/UpdateQuery.h"
#include "UpdateTestSupport.h"

namespace
{
// Expected prefix of the single log line that execute writes.
constexpr auto requestLogTag = "void __cdecl UpdateQuery::execute(class juce::PropertiesFile *): ";
// The environment variable through which the query finds the registry file.
constexpr auto registryVariable = "ZELK_REGISTRY_FILE";

using Parameters = std::vector<std::pair<juce::String, juce::String>>;

// Splits the part after the first "?" at each "&" and unescapes every name and value. Order and
// duplicates are kept, so comparing the whole vector checks order too. "a=1&b" gives (a, 1) and
// (b, "").
Parameters parseQuery (const juce::String& path)
{
    Parameters parameters;

    for (const auto& item : juce::StringArray::fromTokens (path.fromFirstOccurrenceOf ("?", false, false), "&", {}))
        parameters.emplace_back (juce::URL::removeEscapeChars (item.upToFirstOccurrenceOf ("=", false, false)),
                                 juce::URL::removeEscapeChars (item.fromFirstOccurrenceOf ("=", false, false)));

    return parameters;
}

// First value under the name, or "<missing>", so an absent parameter never equals an expected
// empty string.
juce::String parameter (const Parameters& parameters, const juce::String& name)
{
    for (const auto& [key, value] : parameters)
        if (key == name)
            return value;

    return "<missing>";
}

// The registry stand-in of this process, a file in the sandbox; none while it is empty.
struct ScopedRegistry
{
    // The last argument of setenv replaces any earlier value, so each scope points at its own
    // content.
    explicit ScopedRegistry (const juce::String& values = {})
    {
        file.replaceWithText ("<REGISTRY>" + values + "</REGISTRY>");
        ::setenv (registryVariable, file.getFullPathName().toRawUTF8(), 1);
    }

    // The variable is removed first, so no request can find it pointing at a deleted file.
    ~ScopedRegistry()
    {
        ::unsetenv (registryVariable);
        file.deleteFile();
    }

    juce::File file { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Registry.xml") };
};

// For example, registryValue ("32", "REG_DWORD", "32") gives one VALUE element for the default key
// in the 32-bit view. The doubled backslashes in the C++ text become single ones in the file.
juce::String registryValue (const char* view, const char* type, const char* data,
                            const char* path = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelk\\VStNativeType")
{
    return juce::String ("<VALUE path=\"") + path + "\" view=\"" + view + "\" type=\"" + type + "\" data=\"" + data + "\"/>";
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile> (file, options);
}

// A new, nonexistent file on each call, so no test inherits another's id.
juce::File newSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("settings", ".xml");
}

// The server uses caseName in the check URL's path (the first test expects
// "/request/updates/check.json?"), and setCase picks its reply by the same name.
UpdateQuery::Options optionsFor (const UpdateTestServer& server, const juce::String& caseName)
{
    UpdateQuery::Options options;
    options.productId = "zelk";
    options.productName = "Zelk";
    options.version = 0x10000;
    options.publicKey = UpdateTestKey::get().publicKeyText;
    options.url = server.getCheckUrl (caseName);
    return options;
}

// Sends one request and returns its path as the server saw it.
juce::String sendRequest (UpdateTestServer& server, juce::PropertiesFile& settings, const juce::String& caseName)
{
    // Counting first lets the wait below target one more request, so repeated calls on one server
    // work, as in the word-size loop.
    const auto numBefore = server.getRequests().size();
    UpdateQuery query (optionsFor (server, caseName));
    query.execute (&settings);

    // An empty path on timeout leaves parseQuery with nothing, and every check on a parameter
    // fails.
    if (! server.waitForRequests (numBefore + 1))
        return {};

    // Waits until the query's downloadThread is null before the query goes out of scope at the end
    // of this function.
    TestEnvironment::runMessageLoopUntil ([&] { return query.downloadThread == nullptr; });
    return server.getRequests().back().path;
}

// MD5 of this test program by the system's md5sum: the module that holds the update client.
juce::String md5OfThisProgram()
{
    juce::ChildProcess md5sum;

    // /proc/<pid>/exe is the running test program itself, and the update client is linked into it.
    // An empty string comes back if md5sum cannot start.
    if (! md5sum.start ("md5sum /proc/" + juce::String ((int) ::getpid()) + "/exe"))
        return {};

    // md5sum prints the hex digest, then a space and the file name; only the digest is kept.
    return md5sum.readAllProcessOutput().upToFirstOccurrenceOf (" ", false, false).trim();
}

juce::String expectedArchitecture()
{
    juce::ChildProcess uname;

    if (! uname.start ("uname -m"))
        return {};

    const auto machine = uname.readAllProcessOutput().trim();
    // "aarch64" is sent as "arm64"; other names such as "x86_64" go out as uname prints them.
    return machine == "aarch64" ? "arm64" : machine;
}

void deleteProcessorSettings()
{
    // Removing the processor's settings file means the next instance starts without a stored id.
    TestEnvironment::getSettingsFile().deleteFile();
}
} // namespace

TEST (UpdateQueryRequest, SendsTheNineParametersInOrder)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const ScopedRegistry registry;

    // An id in the settings goes out exactly as it is, whatever it holds.
    const auto oddId = juce::String ("not hex & not=32 digits/+");
    const auto settingsFile = newSettingsFile();
    auto settings = openSettings (settingsFile);
    settings->setValue ("UUID", oddId);

    const auto path = sendRequest (server, *settings, "request");
    ASSERT_TRUE (path.startsWith ("/request/updates/check.json?")) << path;

    const auto parameters = parseQuery (path);
    const Parameters expected {
        { "uuid", oddId },
        { "platform", juce::SystemStats::getOperatingSystemName() },
        { "plugin_type", "Undefined" },   // no plug-in wrapper in a test program
        { "host", "Unknown" },
        { "executable", juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension() },
        { "version", "65536" },
        { "word_size", "64" },
        { "arch", expectedArchitecture() },
        { "hash", md5OfThisProgram() },
    };

    // Vector equality checks all nine names, their values and their order at once.
    EXPECT_EQ (parameters, expected);
    // 32 characters is the length of an MD5 digest in hex. It also guards against md5OfThisProgram
    // having returned empty on both sides.
    EXPECT_EQ (parameter (parameters, "hash").length(), 32);
    EXPECT_EQ (settings->getValue ("UUID"), oddId);
}

// The library does not change while it is loaded: it is read and hashed once per process,
// not on every instance's check.
TEST (UpdateQueryRequest, TheLibraryIsHashedOncePerProcess)
{
    const auto& first = UpdateQuery::getModuleHash();
    EXPECT_EQ (first, md5OfThisProgram());
    // Both calls return a reference. The same address shows that one stored value is reused rather
    // than recomputed.
    EXPECT_EQ (&UpdateQuery::getModuleHash(), &first);
}

TEST (UpdateQueryRequest, WordSizeComesFromTheRegistrysThirtyTwoBitView)
{
    struct Row
    {
        const char* name;
        juce::String values;
        const char* wordSize;
    };

    // Only the 32-bit view of this exact key counts, with the path compared regardless of letter
    // case. REG_DWORD is read as a signed number and REG_SZ text is sent as it is. Other types,
    // REG_EXPAND_SZ among them, other views and other keys leave the default "64".
    const Row rows[] {
        { "no value", {}, "64" },
        { "REG_DWORD 32", registryValue ("32", "REG_DWORD", "32"), "32" },
        { "REG_SZ 32", registryValue ("32", "REG_SZ", "32"), "32" },
        { "REG_SZ with any text", registryValue ("32", "REG_SZ", "x86 only"), "x86 only" },
        { "REG_DWORD read as signed", registryValue ("32", "REG_DWORD", "4294967295"), "-1" },
        { "only in the 64-bit view", registryValue ("64", "REG_DWORD", "32"), "64" },
        { "another type", registryValue ("32", "REG_BINARY", "32"), "64" },
        { "REG_EXPAND_SZ", registryValue ("32", "REG_EXPAND_SZ", "32"), "64" },
        { "path in other letter case", registryValue ("32", "REG_DWORD", "32", "hkey_local_machine\\software\\zelk\\vstnativetype"), "32" },
        { "another product", registryValue ("32", "REG_DWORD", "32", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\VStNativeType"), "64" },
    };

    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    auto settings = openSettings (newSettingsFile());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Created inside the loop body, so the previous row's scope has unset the variable and
        // deleted the shared file before this one writes it again.
        const ScopedRegistry registry (row.values);
        EXPECT_EQ (parameter (parseQuery (sendRequest (server, *settings, "wordsize")), "word_size"), row.wordSize);
    }
}

TEST (UpdateQueryRequest, AFreshInstallationGetsAnIdThatStays)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const ScopedRegistry registry;
    const auto settingsFile = newSettingsFile();

    juce::String firstId;

    {
        // The braces end this settings object before the checks below reopen the file through new
        // ones.
        auto settings = openSettings (settingsFile);
        firstId = parameter (parseQuery (sendRequest (server, *settings, "fresh")), "uuid");
    }

    // A new id is 32 lowercase hex digits.
    EXPECT_EQ (firstId.length(), 32);
    EXPECT_TRUE (firstId.containsOnly ("0123456789abcdef")) << firstId;

    // Stored at once, and sent again unchanged by the next check.
    EXPECT_EQ (openSettings (settingsFile)->getValue ("UUID"), firstId);

    auto settings = openSettings (settingsFile);
    EXPECT_EQ (parameter (parseQuery (sendRequest (server, *settings, "fresh")), "uuid"), firstId);
    EXPECT_EQ (openSettings (settingsFile)->getValue ("UUID"), firstId);
}

TEST (UpdateQueryRequest, TheLogLineNamesTheWholeRequestUrl)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const ScopedRegistry registry;
    auto settings = openSettings (newSettingsFile());
    // A fixed id makes the uuid part of the path predictable for the check below.
    settings->setValue ("UUID", "0f1e2d3c4b5a69788796a5b4c3d2e1f0");

    CapturingLogger log;
    const auto path = sendRequest (server, *settings, "logged");
    const auto host = server.getCheckUrl ("logged").getDomain();

    ASSERT_TRUE (path.contains ("uuid=0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
    // The line is the tag, "URL ", then the full address: http scheme, server host, port and the
    // path the server received.
    EXPECT_EQ (log.getLines(), juce::StringArray (requestLogTag + juce::String ("URL ") + "http://" + host + ":"
                                                  + juce::String (server.getCheckUrl ("logged").getPort()) + path));
}

TEST (UpdateQueryRequest, TheDefaultServerIsTheMakersUnlessAUrlIsGiven)
{
    auto options = AudioProcessor::getUpdateQueryOptions();
    // With no URL in the processor's options, the query builds its default address.
    const auto defaultUrl = UpdateQuery (options).getUpdateUrl().toString (true);

    EXPECT_TRUE (defaultUrl.startsWith ("https://")) << defaultUrl;
    EXPECT_TRUE (defaultUrl.endsWith ("/zelk/updates/check.json")) << defaultUrl;

    // A given URL replaces the default whole, with no path appended.
    options.url = juce::URL ("https://elsewhere.example/check");
    EXPECT_EQ (UpdateQuery (options).getUpdateUrl().toString (true), "https://elsewhere.example/check");
}

TEST (UpdateQueryRequest, TheProductIsBuiltWithAnRsaKeyOfExponent65537)
{
    const auto options = AudioProcessor::getUpdateQueryOptions();

    EXPECT_EQ (options.productId, "zelk");
    EXPECT_EQ (options.productName, "Zelk");
    EXPECT_EQ (options.version, 0x10000);
    EXPECT_TRUE (options.url.toString (false).isEmpty());

    // Exponent 3 would let anyone forge replies for this unpadded scheme.
    ASSERT_EQ (options.publicKey.length(), 263);
    EXPECT_TRUE (options.publicKey.startsWith ("010001,"));

    juce::BigInteger modulus;
    modulus.parseString (options.publicKey.fromFirstOccurrenceOf (",", false, false), 16);
    EXPECT_EQ (modulus.getHighestBit(), 1023);
}

TEST (ProcessorUpdateCheck, OneRequestTwoSecondsAfterCreation)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const ScopedRegistry registry;
    deleteProcessorSettings();

    CapturingLogger log;
    const auto settings = openSettings (TestEnvironment::getSettingsFile());
    // The id is saved before the processor exists, so the processor reads it instead of making a
    // new one.
    settings->setValue ("UUID", "aaaabbbbccccddddeeeeffff00001111");
    settings->saveIfNeeded();

    const auto reply = UpdateTestHelpers::makeReply ("aaaabbbbccccddddeeeeffff00001111", 0x10203);
    const auto body = UpdateTestHelpers::toBlock (reply);
    // The server answers this case with the reply, signed with the test key in an
    // X-Updater-Signature header.
    server.setCase ("processor",
                    juce::JSON::parse (R"({"headers": [["X-Updater-Signature", ")" + UpdateTestKey::get().sign (body) + "\"]]}"),
                    body);

    const auto created = juce::Time::currentTimeMillis();
    auto processor = std::make_unique<AudioProcessor> (optionsFor (server, "processor"));

    ASSERT_TRUE (server.waitForRequests (1));
    // 1950 ms allows 50 ms of slack on the two-second delay.
    EXPECT_GE (server.getRequests()[0].timeMs - created, 1950);

    // 0x10203 is printed as 66051 in the logged text.
    const auto announced = "void __cdecl AudioProcessor::onUpdatesAvailable(void): [Zelk] updates available; version "
                           + juce::String (0x10203) + " messages 1";
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return log.getLines().contains (announced); }))
        << log.getLines().joinIntoString ("\n");

    // One check per instance: the timer does not tick again.
    TestEnvironment::runMessageLoopFor (2500);
    ASSERT_EQ (server.getRequests().size(), 1u);
    EXPECT_EQ (parameter (parseQuery (server.getRequests()[0].path), "uuid"), "aaaabbbbccccddddeeeeffff00001111");
    EXPECT_TRUE (processor->updateQuery.hasUpdates());
}

TEST (ProcessorUpdateCheck, InstancesCreatedTogetherShareOneNewInstallationId)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const ScopedRegistry registry;
    deleteProcessorSettings();

    // Both share the same case name and settings file, so only a shared id can make both requests
    // and the file agree.
    auto first = std::make_unique<AudioProcessor> (optionsFor (server, "pair"));
    auto second = std::make_unique<AudioProcessor> (optionsFor (server, "pair"));

    // Both read the settings file at once, as their editors would, before either has an id.
    first->appProperties.getUserSettings();
    second->appProperties.getUserSettings();

    ASSERT_TRUE (server.waitForRequests (2));
    // Extra loop time lets a late third request arrive before the count below is checked.
    TestEnvironment::runMessageLoopFor (500);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);

    const auto firstId = parameter (parseQuery (requests[0].path), "uuid");
    EXPECT_EQ (firstId.length(), 32);
    EXPECT_EQ (parameter (parseQuery (requests[1].path), "uuid"), firstId);
    EXPECT_EQ (openSettings (TestEnvironment::getSettingsFile())->getValue ("UUID"), firstId);
}

TEST (ProcessorUpdateCheck, NoRequestFromAnInstanceDestroyedSooner)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const ScopedRegistry registry;

    auto processor = std::make_unique<AudioProcessor> (optionsFor (server, "early"));
    // One second keeps the instance alive for less than the two-second delay before its check.
    TestEnvironment::runMessageLoopFor (1000);
    processor.reset();

    // Waiting 2500 ms more covers the time when the check would have fired.
    TestEnvironment::runMessageLoopFor (2500);
    EXPECT_TRUE (server.getRequests().empty());
}
