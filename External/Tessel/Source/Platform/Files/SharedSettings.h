#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Every instance in every host of one user shares one settings file, and each keeps its
// own copy in memory. Writing through here takes an inter-process lock, reloads the file,
// sets the key and saves, so a key stored by another instance is never dropped.
struct SharedSettings
{
    static bool setValue (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value);

    // Reloads the file, lets the change run on the fresh copy, then saves, all under the lock.
    // A file that cannot be read safely is neither reloaded nor overwritten: nothing changes.
    static bool update (juce::PropertiesFile& settings, const std::function<void (juce::PropertiesFile&)>& change);

    // The user's settings folder: $XDG_CONFIG_HOME, or ~/.config when it is not set.
    static juce::File getUserConfigFolder();

    // The lock file beside the settings file, in the user's own folder.
    static juce::File getLockFile (const juce::File& settingsFile);

    // True when the file is missing, or holds a settings document that JUCE's properties
    // file can read and write back safely; false (and a log line) otherwise.
    static bool isReadable (const juce::File& settingsFile);

    // The one read of the file's values: its bytes are read once and checked, and the values
    // are taken from what passed, as JUCE's properties file takes them. None when the file
    // cannot be read safely (and a log line); no values when it is missing.
    static std::optional<juce::StringPairArray> readValues (const juce::File& settingsFile);
};
