/*
 * Checks where AudioProcessor keeps its user settings and how storeSetting writes them. The file
 * is the one TestEnvironment names, it does not exist until a value is stored, and it holds a
 * PROPERTIES XML element. A second test has two processors read the empty file, then write
 * different keys. It checks that no write drops another's key, both right after the writes and
 * after the files are closed and reopened by a third processor.
 */
#include <gtest/gtest.h>

#include "AudioProcessor.h"
#include "TestEnvironment.h"

class SettingsFile : public testing::Test
{
protected:
    // Each test starts without a settings file.
    void SetUp() override { TestEnvironment::getSettingsFile().deleteFile(); }
};

TEST_F (SettingsFile, LivesInTheUserConfigFolderAndIsWrittenOnlyOnceAValueIsStored)
{
    {
        // Scoped so the processor is destroyed before the check below: creating and destroying it
        // alone must not write the file.
        AudioProcessor processor;
        EXPECT_EQ (processor.appProperties.getUserSettings()->getFile(), TestEnvironment::getSettingsFile());
    }

    EXPECT_FALSE (TestEnvironment::getSettingsFile().exists()) << "nothing stored, nothing written";

    {
        // Also scoped, so the file is checked only after this processor is gone.
        AudioProcessor processor;
        processor.storeSetting ("editorWidth", 200);
    }

    const auto settings = juce::parseXML (TestEnvironment::getSettingsFile());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getTagName(), "PROPERTIES");
    // The value is read back from the file as text, so 200 appears as "200".
    EXPECT_EQ (TestEnvironment::readSetting ("editorWidth"), "200");
}

TEST_F (SettingsFile, TwoInstancesWritingDifferentKeysLoseNeither)
{
    AudioProcessor first, second;

    // Both instances have read the (empty) file before either writes.
    first.appProperties.getUserSettings();
    second.appProperties.getUserSettings();

    first.storeSetting ("UUID", "0123456789abcdef0123456789abcdef");
    second.storeSetting ("editorWidth", 250);
    // first writes again after second's write; editorWidth must still be in the file afterwards.
    first.storeSetting ("skipUpdateVersion", 65792);

    EXPECT_EQ (TestEnvironment::readSetting ("UUID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (TestEnvironment::readSetting ("editorWidth"), "250");
    EXPECT_EQ (TestEnvironment::readSetting ("skipUpdateVersion"), "65792");

    // Closing both instances saves nothing that would drop a key.
    first.appProperties.closeFiles();
    second.appProperties.closeFiles();

    // A fresh processor reads the file from disk, so these checks see what was saved, not what
    // either earlier instance kept in memory.
    AudioProcessor third;
    auto* reopened = third.appProperties.getUserSettings();
    EXPECT_EQ (reopened->getValue ("UUID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (reopened->getIntValue ("editorWidth"), 250);
    EXPECT_EQ (reopened->getIntValue ("skipUpdateVersion"), 65792);
}
