#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Every instance in every host of one user shares one settings file, and each keeps its
// own copy in memory. Writing through here takes an inter-process lock, reloads the file,
// sets the key and saves, so a key stored by another instance is never dropped.
struct SharedSettings
{
    static bool setValue (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value);

    // Reloads the file, lets the change run on the fresh copy, then saves, all under the lock.
    static bool update (juce::PropertiesFile& settings, const std::function<void (juce::PropertiesFile&)>& change);

    // The user's settings folder: $XDG_CONFIG_HOME, or ~/.config when it is not set.
    static juce::File getUserConfigFolder();

    static juce::String getLockName (const juce::File& settingsFile);
};
