#include "SharedSettings.h"

#include "Core/LogLine.h"
#include "FileLock.h"
#include "StrictXml.h"

namespace
{
// Long enough for any other instance to finish its write; a lock that stays taken (a hung
// process) must not freeze the host's message thread.
constexpr int lockTimeoutMilliseconds = 1000;

bool isReadableSettingsDocument (const juce::File& file)
{
    const auto xml = StrictXml::parse (file);

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return false;

    // JUCE reads back as XML every stored value that looks like XML when it saves the file,
    // so such a value must pass the same check as the file.
    for (const auto* value : xml->getChildIterator())
    {
        const auto text = value->getStringAttribute ("val");

        if (text.containsChar ('<'))
        {
            const auto utf8 = text.toUTF8();

            if (! StrictXml::isAcceptable (utf8.getAddress(), utf8.sizeInBytes() - 1))
                return false;
        }
    }

    return true;
}
} // namespace

bool SharedSettings::setValue (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value)
{
    return update (settings, [&] (juce::PropertiesFile& fresh) { fresh.setValue (key, value); });
}

bool SharedSettings::update (juce::PropertiesFile& settings, const std::function<void (juce::PropertiesFile&)>& change)
{
    const auto file = settings.getFile();
    file.getParentDirectory().createDirectory();

    // Without the lock the write still happens: losing a concurrent key is better than
    // losing this one.
    FileLock lock (getLockFile (file));
    lock.enter (lockTimeoutMilliseconds);

    if (file.existsAsFile())
    {
        // A damaged file stays as it is, for the user to mend or remove, rather than being
        // replaced by a file holding only this one key.
        if (! isReadable (file))
            return false;

        settings.reload();
    }

    change (settings);
    return settings.saveIfNeeded();
}

juce::File SharedSettings::getUserConfigFolder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);

    return juce::File ("~/.config");
}

juce::File SharedSettings::getLockFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

bool SharedSettings::isReadable (const juce::File& settingsFile)
{
    if (! settingsFile.exists())
        return true;

    if (isReadableSettingsDocument (settingsFile))
        return true;

    LogLine ("bool __cdecl SharedSettings::isReadable(const class juce::File &)")
        << "settings file" << settingsFile.getFullPathName() << "cannot be read; using defaults and leaving it unchanged";
    return false;
}
