#include "SharedSettings.h"

namespace
{
// Long enough for any other instance to finish its write; a lock that stays taken (a hung
// process, or a lock file that is not ours) must not freeze the host's message thread.
constexpr int lockTimeoutMilliseconds = 1000;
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
    juce::InterProcessLock lock (getLockName (file));
    const auto locked = lock.enter (lockTimeoutMilliseconds);

    if (file.existsAsFile())
        settings.reload();

    change (settings);
    const auto saved = settings.saveIfNeeded();

    if (locked)
        lock.exit();

    return saved;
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
