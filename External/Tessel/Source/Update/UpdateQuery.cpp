#include "UpdateQuery.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "Core/LogLine.h"
#include "Platform/Files/SharedSettings.h"
#include "Platform/System/ProcessorArchitecture.h"
#include "Platform/System/SystemRegistry.h"
#include "UpdateQueryDownloadThread.h"

#ifndef ZELK_UPDATE_SERVER_ROOT
 #error "ZELK_UPDATE_SERVER_ROOT must name the default update server root (a build setting)"
#endif

namespace
{
constexpr auto installationIdKey = "UUID";

// The installation id is shared by every instance of the user. One missing from this
// instance's copy may have been written by another instance since the copy was read,
// so the file is read again under the settings lock before a new id is made.
juce::String fetchInstallationId (juce::PropertiesFile& settings)
{
    if (! settings.containsKey (installationIdKey))
    {
        SharedSettings::update (settings, [] (juce::PropertiesFile& fresh)
        {
            if (! fresh.containsKey (installationIdKey))
                fresh.setValue (installationIdKey, juce::Uuid().toString());
        });
    }

    return settings.getValue (installationIdKey, {});
}

juce::String getWordSize (const juce::String& productName)
{
    // The installer writes the value into the 32-bit view, which is where it is read
    // although the plug-in is a 64-bit module.
    return SystemRegistry::getValue ("HKEY_LOCAL_MACHINE\\SOFTWARE\\" + productName + "\\VStNativeType",
                                     "64",
                                     SystemRegistry::View::bits32);
}
} // namespace

UpdateQuery::UpdateQuery (const Options& optionsToUse)
    : options (optionsToUse)
{
}

UpdateQuery::~UpdateQuery()
{
    // The thread must have ended before anything it writes goes.
    stopDownloadThread();
}

void UpdateQuery::execute (juce::PropertiesFile* settings)
{
    jassert (settings != nullptr);

    if (settings == nullptr)
        return;

    uuid = fetchInstallationId (*settings);

    juce::StringPairArray parameters (true);
    parameters.set ("uuid", uuid);
    parameters.set ("platform", juce::SystemStats::getOperatingSystemName());
    parameters.set ("plugin_type", getPluginTypeName());
    parameters.set ("host", juce::PluginHostType().getHostDescription());
    parameters.set ("executable", juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileNameWithoutExtension());
    parameters.set ("version", juce::String (options.version));
    parameters.set ("word_size", getWordSize (options.productName));
    parameters.set ("arch", getArchitectureName());
    parameters.set ("hash", getModuleHash());

    const auto requestUrl = getUpdateUrl().withParameters (parameters);

    stopDownloadThread();
    downloadThread = std::make_unique<DownloadThread> (requestUrl);
    downloadThread->finished.connect<&UpdateQuery::handleFinished> (this);

    LogLine ("void __cdecl UpdateQuery::execute(class juce::PropertiesFile *)") << "URL" << requestUrl.toString (true);

    downloadThread->startThread();
}

const juce::String& UpdateQuery::getModuleHash()
{
    // The loaded library does not change while it is loaded: reading and hashing its
    // megabytes once per process spares every further instance a frozen host interface.
    static const auto hash = juce::MD5 (juce::File::getSpecialLocation (juce::File::currentExecutableFile)).toHexString();
    return hash;
}

juce::URL UpdateQuery::getUpdateUrl() const
{
    if (options.url.toString (false).isNotEmpty())
        return options.url;

    return juce::URL (juce::String (ZELK_UPDATE_SERVER_ROOT) + options.productId + "/updates/check.json");
}

juce::String UpdateQuery::getArchitectureName()
{
    switch (ProcessorArchitecture::getCode())
    {
        case ProcessorArchitecture::intel:  return "x86";
        case ProcessorArchitecture::arm:    return "arm";
        case ProcessorArchitecture::ia64:   return "ia64";
        case ProcessorArchitecture::amd64:  return "x86_64";
        case ProcessorArchitecture::arm64:  return "arm64";
        default:                            return {};
    }
}

juce::String UpdateQuery::getPluginTypeName()
{
    switch (juce::PluginHostType::getPluginLoadedAs())
    {
        case juce::AudioProcessor::wrapperType_Undefined:    return "Undefined";
        case juce::AudioProcessor::wrapperType_VST:          return "VST";
        case juce::AudioProcessor::wrapperType_VST3:         return "VST v3";
        case juce::AudioProcessor::wrapperType_AudioUnit:    return "AudioUnit";
        case juce::AudioProcessor::wrapperType_AudioUnitv3:  return "AudioUnit v3";
        case juce::AudioProcessor::wrapperType_AAX:          return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone:   return "Standalone";
        case juce::AudioProcessor::wrapperType_Unity:        return "Unity";
        case juce::AudioProcessor::wrapperType_LV2:          return "LV2";
    }

    return "Unknown";
}

void UpdateQuery::handleFinished()
{
    if (downloadThread == nullptr)
        return;

    if (downloadThread->completed)
    {
        if (verifySignature (downloadThread->body, downloadThread->signature))
            parse (decodeReply (downloadThread->body));
        else
            LogLine ("void __cdecl UpdateQuery::handleFinished(void)") << "signature verification failed";
    }

    // This runs inside the thread's own finished signal, whose firing touches nothing of
    // the thread once this, its only slot, has returned.
    stopDownloadThread();
    downloadThread.reset();
}

bool UpdateQuery::verifySignature (const juce::MemoryBlock& body, const juce::String& signature) const
{
    // A key text without a comma gives an empty key, with which nothing verifies.
    const auto key = options.publicKey.containsChar (',') ? juce::RSAKey (options.publicKey) : juce::RSAKey();
    return checkSignature (body, signature, key);
}

void UpdateQuery::stopDownloadThread()
{
    if (downloadThread != nullptr)
        downloadThread->stop();
}
