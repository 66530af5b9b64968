#include "SharedSettings.h"

bool SharedSettings::setValue (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value)
{
    const auto file = settings.getFile();
    file.getParentDirectory().createDirectory();

    juce::InterProcessLock lock (getLockName (file));
    const juce::InterProcessLock::ScopedLockType scopedLock (lock);

    // Without the lock the write still happens: losing a concurrent key is better than
    // losing this one.
    if (file.existsAsFile())
        settings.reload();

    settings.setValue (key, value);
    return settings.saveIfNeeded();
}

juce::File SharedSettings::getUserConfigFolder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);

    return juce::File ("~/.config");
}

juce::String SharedSettings::getLockName (const juce::File& settingsFile)
{
    // One lock per settings file: the lock folder is shared by all users of the machine.
    return settingsFile.getFileName() + "."
         + juce::String::toHexString (settingsFile.getFullPathName().hashCode64()) + ".lock";
}
