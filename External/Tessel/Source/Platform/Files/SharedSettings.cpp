#include "SharedSettings.h"

#include "Core/LogLine.h"
#include "FileLock.h"
#include "StrictXml.h"

namespace
{
// Long enough for any other instance to finish its write; a lock that stays taken (a hung
// process) must not freeze the host's message thread.
constexpr int lockTimeoutMilliseconds = 1000;

std::optional<juce::StringPairArray> readSettingsDocument (const juce::File& file)
{
    const auto bytes = StrictXml::readFile (file);
    const auto xml = bytes ? StrictXml::parse (bytes->getData(), bytes->getSize()) : nullptr;

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return std::nullopt;

    // Keys in their own letter case: the settings are read that way.
    juce::StringPairArray values (false);

    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");

        if (name.isEmpty())
            continue;

        // JUCE keeps a value stored as a child element as that element's text.
        const auto* element = value->getFirstChildElement();
        const auto text = element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                             : value->getStringAttribute ("val");

        // JUCE reads back as XML every stored value that looks like XML when it saves the
        // file, so such a value must pass the same check as the file.
        if (text.containsChar ('<'))
        {
            const auto utf8 = text.toUTF8();

            if (! StrictXml::isAcceptable (utf8.getAddress(), utf8.sizeInBytes() - 1))
                return std::nullopt;
        }

        values.set (name, text);
    }

    return values;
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
        const auto values = readValues (file);

        if (! values)
            return false;

        // What JUCE's reload would do, from the bytes that were checked.
        const juce::ScopedLock lock (settings.getLock());
        auto& properties = settings.getAllProperties();

        for (const auto& key : values->getAllKeys())
            properties.set (key, (*values)[key]);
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
    return readValues (settingsFile).has_value();
}

std::optional<juce::StringPairArray> SharedSettings::readValues (const juce::File& settingsFile)
{
    if (! settingsFile.exists())
        return juce::StringPairArray (false);

    if (auto values = readSettingsDocument (settingsFile))
        return values;

    LogLine ("bool __cdecl SharedSettings::isReadable(const class juce::File &)")
        << "settings file" << settingsFile.getFullPathName() << "cannot be read; using defaults and leaving it unchanged";
    return std::nullopt;
}
