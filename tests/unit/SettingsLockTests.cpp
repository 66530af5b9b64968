/*
 * Checks the lock that guards the shared settings file. The lock file sits beside the settings
 * file, and two FileLock objects on it exclude each other. Several threads each write keys through
 * their own juce::PropertiesFile copy with SharedSettings::setValue, and the file read afterwards
 * must hold every key.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/Files/SharedSettings.h"
#include "Platform/Files/FileLock.h"
#include "TestEnvironment.h"

TEST (SettingsLock, LiesBesideTheSettingsFileAndExcludesOtherHolders)
{
    const auto settingsFile = TestEnvironment::getSettingsFile();
    // The lock file is always the sibling named Zelk.settings.lock, whatever the settings file's
    // folder.
    EXPECT_EQ (SharedSettings::getLockFile (settingsFile), settingsFile.getSiblingFile ("Zelk.settings.lock"));

    // The folder is created first so the lock file has somewhere to be made.
    settingsFile.getParentDirectory().createDirectory();
    FileLock holder (SharedSettings::getLockFile (settingsFile)), other (SharedSettings::getLockFile (settingsFile));

    // While holder has entered, other cannot; once holder exits, other can.
    ASSERT_TRUE (holder.enter (0));
    EXPECT_FALSE (other.enter (0));
    holder.exit();
    EXPECT_TRUE (other.enter (0));
}

// Writers on several threads, each with its own copy of the file as every plug-in
// instance has: the lock and the reload keep every key. Run under ThreadSanitizer too.
TEST (SettingsLock, ConcurrentWritersLoseNoKey)
{
    const auto file = TestEnvironment::getSandbox().getChildFile ("concurrent/Zelk.settings");
    file.getParentDirectory().createDirectory();
    // Deleted so the final count covers only keys written in this run.
    file.deleteFile();

    constexpr int numWriters = 4, numKeysEach = 15;
    std::vector<std::thread> writers;

    for (int writer = 0; writer < numWriters; ++writer)
    {
        writers.emplace_back ([writer, file]
        {
            juce::PropertiesFile::Options options;
            // A negative delay turns off juce::PropertiesFile's own saving, so only what
            // SharedSettings::setValue writes reaches the file.
            options.millisecondsBeforeSaving = -1;
            juce::PropertiesFile settings (file, options);

            for (int key = 0; key < numKeysEach; ++key)
                SharedSettings::setValue (settings, "w" + juce::String (writer) + "k" + juce::String (key), key);
        });
    }

    for (auto& writer : writers)
        writer.join();

    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (file, options);
    // 4 writers times 15 keys give 60 distinct names; a writer that saved its stale copy without
    // reloading would leave fewer.
    EXPECT_EQ (settings.getAllProperties().size(), numWriters * numKeysEach);
}
