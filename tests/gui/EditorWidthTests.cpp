#include <gtest/gtest.h>

#include "QuietProcessor.h"
#include "TestEnvironment.h"
#include "editor/AudioProcessorEditor.h"


class EditorWidth : public testing::Test
{
protected:
    void SetUp() override { TestEnvironment::getSettingsFile().deleteFile(); }
};

TEST_F (EditorWidth, RestoredFromTheSettingsFileAfterOneHundredMilliseconds)
{
    TestEnvironment::writeSetting ("editorWidth", "200");
    QuietProcessor processor;
    AudioProcessorEditor editor (processor);

    EXPECT_EQ (editor.getWidth(), 146);
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return editor.widthRestored; }));
    EXPECT_EQ (editor.getWidth(), 200);
    EXPECT_EQ (editor.getHeight(), 301);

    // The restore itself is not written back.
    TestEnvironment::runMessageLoopFor (700);
    EXPECT_FALSE (editor.saveWidthTimer.isTimerRunning());
    EXPECT_EQ (TestEnvironment::readSetting ("editorWidth"), "200");
}

TEST_F (EditorWidth, StoredWidthsOutsideTheLimitsAreClamped)
{
    const std::pair<const char*, int> cases[] {
        { "not a number", 146 }, { "0", 146 }, { "-40", 146 }, { "100", 146 },
        { "146", 146 }, { "291", 291 }, { "292", 292 }, { "5000", 292 }, { "99999999999", 292 },
    };

    for (const auto& [stored, expectedWidth] : cases)
    {
        TestEnvironment::writeSetting ("editorWidth", stored);
        QuietProcessor processor;
        AudioProcessorEditor editor (processor);

        ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return editor.widthRestored; }));
        EXPECT_EQ (editor.getWidth(), expectedWidth) << "stored \"" << stored << "\"";
        EXPECT_EQ (editor.getHeight(), expectedWidth * 220 / 146) << "stored \"" << stored << "\"";
    }
}

TEST_F (EditorWidth, SavedOnceHalfASecondAfterTheLastOfASeriesOfResizes)
{
    QuietProcessor processor;
    AudioProcessorEditor editor (processor);

    // A resize by the host before the restore is neither saved nor kept.
    editor.setSize (250, 250 * 220 / 146);
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return editor.widthRestored; }));
    EXPECT_EQ (editor.getWidth(), 146);
    EXPECT_FALSE (TestEnvironment::getSettingsFile().exists());

    for (auto width : { 160, 180, 220, 240 })
    {
        editor.setSize (width, width * 220 / 146);
        TestEnvironment::runMessageLoopFor (200);
        EXPECT_FALSE (TestEnvironment::getSettingsFile().exists()) << "saved while still resizing, at " << width;
    }

    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([] { return TestEnvironment::getSettingsFile().exists(); }));
    EXPECT_EQ (TestEnvironment::readSetting ("editorWidth"), "240");

    const auto firstSave = TestEnvironment::getSettingsFile().getLastModificationTime();
    TestEnvironment::runMessageLoopFor (800);
    EXPECT_EQ (TestEnvironment::getSettingsFile().getLastModificationTime(), firstSave) << "saved more than once";
    EXPECT_FALSE (editor.saveWidthTimer.isTimerRunning());
}
