#include <gtest/gtest.h>

#include "AudioProcessor.h"
#include "TestEnvironment.h"

namespace
{
std::unique_ptr<juce::XmlElement> readSettingsFile()
{
    return juce::parseXML (TestEnvironment::getSettingsFile());
}

juce::String storedValue (const juce::XmlElement& settings, const juce::String& key)
{
    for (auto* value : settings.getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == key)
            return value->getStringAttribute ("val");

    return {};
}
} // namespace

class SettingsFile : public testing::Test
{
protected:
    void SetUp() override { TestEnvironment::getSettingsFile().deleteFile(); }
};

TEST_F (SettingsFile, LivesInTheUserConfigFolderAndIsWrittenOnlyOnceAValueIsStored)
{
    {
        AudioProcessor processor;
        EXPECT_EQ (processor.appProperties.getUserSettings()->getFile(), TestEnvironment::getSettingsFile());
    }

    EXPECT_FALSE (TestEnvironment::getSettingsFile().exists()) << "nothing stored, nothing written";

    {
        AudioProcessor processor;
        processor.storeSetting ("editorWidth", 200);
    }

    const auto settings = readSettingsFile();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getTagName(), "PROPERTIES");
    EXPECT_EQ (storedValue (*settings, "editorWidth"), "200");
}

TEST_F (SettingsFile, TwoInstancesWritingDifferentKeysLoseNeither)
{
    AudioProcessor first, second;

    // Both instances have read the (empty) file before either writes.
    first.appProperties.getUserSettings();
    second.appProperties.getUserSettings();

    first.storeSetting ("UUID", "0123456789abcdef0123456789abcdef");
    second.storeSetting ("editorWidth", 250);
    first.storeSetting ("skipUpdateVersion", 65792);

    const auto settings = readSettingsFile();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (storedValue (*settings, "UUID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (storedValue (*settings, "editorWidth"), "250");
    EXPECT_EQ (storedValue (*settings, "skipUpdateVersion"), "65792");

    // Closing both instances saves nothing that would drop a key.
    first.appProperties.closeFiles();
    second.appProperties.closeFiles();

    AudioProcessor third;
    auto* reopened = third.appProperties.getUserSettings();
    EXPECT_EQ (reopened->getValue ("UUID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (reopened->getIntValue ("editorWidth"), 250);
    EXPECT_EQ (reopened->getIntValue ("skipUpdateVersion"), 65792);
}
