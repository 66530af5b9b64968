#pragma once

#include <juce_cryptography/juce_cryptography.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

#include "Core/Object.h"

// The plug-in's update check: one signed request to the maker's update server, made on
// demand, whose verified reply tells of a newer version and of messages for the user.
class UpdateQuery : public Object
{
public:
    struct Options
    {
        juce::String productId;     // first path segment of the default check URL
        juce::String productName;   // key under HKEY_LOCAL_MACHINE\SOFTWARE holding the word size
        int version = 0;            // major << 16 | minor << 8 | patch
        juce::String publicKey;     // "exponent,modulus" in hexadecimal, verifies the replies
        juce::URL url;              // a URL with an empty address selects the default server
    };

    struct DownloadInfo
    {
        juce::String url;
        juce::String sha256;
        juce::String signature;
        juce::String fileName;
        juce::String afterDownloadAction;
    };

    struct Message
    {
        int id = 0;
        juce::String url;
        juce::StringArray whitelist;
        DownloadInfo download;
    };

    struct VersionInfo
    {
        int version = 0;
        juce::String releaseNotes;
        juce::StringArray whitelist;
        DownloadInfo download;
        bool currentVersionExpired = false;
    };

    class DownloadThread;

    explicit UpdateQuery (const Options& optionsToUse);
    ~UpdateQuery() override;

    juce::String getClassName() const override { return "UpdateQuery"; }

    // Starts the check: makes sure the settings hold an installation id, then sends the
    // request on a thread of its own. Message thread only.
    void execute (juce::PropertiesFile* settings);

    juce::URL getUpdateUrl() const;
    static juce::String getArchitectureName();

    // The MD5 of the loaded plug-in library, computed on first use and kept for the process.
    static const juce::String& getModuleHash();
    static juce::String getPluginTypeName();

    // Takes the finished transfer: verifies the reply and parses it, then drops the thread.
    void handleFinished();
    bool verifySignature (const juce::MemoryBlock& body, const juce::String& signature) const;

    // The reply's text, or none when its bytes are not valid UTF-8.
    static juce::String decodeReply (const juce::MemoryBlock& body);
    void parse (const juce::String& text);
    static DownloadInfo parseDownloadInfo (juce::DynamicObject* object);
    static void parseWhitelist (juce::StringArray& list, juce::DynamicObject* object);

    bool hasUpdates() const;
    void clearUpdates();
    std::vector<Message> getMessages() const;
    VersionInfo getLatestVersion() const;

    Nano::Signal<void()> updatesAvailable;

    Options options;
    std::unique_ptr<DownloadThread> downloadThread;
    juce::String uuid;
    bool updatesFound = false;
    VersionInfo latestVersion;
    std::vector<Message> messages;

private:
    void stopDownloadThread();

    JUCE_LEAK_DETECTOR (UpdateQuery)
};

// True when the hexadecimal signature, transformed with the key, carries the SHA-256
// digest of the body in its 32 least significant bytes, lowest byte first.
bool checkSignature (const juce::MemoryBlock& body, const juce::String& signature, const juce::RSAKey& key);
