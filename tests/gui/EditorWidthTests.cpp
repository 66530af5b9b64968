#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "HostProgram.h"
#include "QuietProcessor.h"
#include "TestEnvironment.h"
#include "editor/AudioProcessorEditor.h"


class EditorWidth : public testing::Test
{
protected:
    void SetUp() override { TestEnvironment::getSettingsFile().deleteFile(); }

    // The editor restores its width only once it is on screen, as a host shows it.
    static void show (AudioProcessorEditor& editor)
    {
        editor.addToDesktop (0);
        editor.setVisible (true);
    }
};

TEST_F (EditorWidth, RestoredFromTheSettingsFileAfterOneHundredMilliseconds)
{
    TestEnvironment::writeSetting ("editorWidth", "200");
    QuietProcessor processor;
    AudioProcessorEditor editor (processor);

    // Not before it is on screen, however long that takes.
    TestEnvironment::runMessageLoopFor (400);
    EXPECT_FALSE (editor.widthRestored);
    show (editor);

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
        show (editor);

        ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return editor.widthRestored; }));
        EXPECT_EQ (editor.getWidth(), expectedWidth) << "stored \"" << stored << "\"";
        EXPECT_EQ (editor.getHeight(), expectedWidth * 220 / 146) << "stored \"" << stored << "\"";
    }
}

TEST_F (EditorWidth, SavedOnceHalfASecondAfterTheLastOfASeriesOfResizes)
{
    QuietProcessor processor;
    AudioProcessorEditor editor (processor);
    show (editor);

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

// A host may take its time to put the editor into its window; the stored width waits for
// it. Fifty openings in the host program, each kept off screen for longer than the restore's
// first try, end with no X error (the host program fails its run on one) and the stored
// width. Each opening is a host process of its own, a few at a time.
TEST_F (EditorWidth, RestoredOnlyOnceTheHostShowsTheEditorWithoutAnXError)
{
    TestEnvironment::writeSetting ("editorWidth", "200");
    constexpr int openings = 50;
    constexpr int atATime = 5;

    for (int first = 0; first < openings; first += atATime)
    {
        std::vector<std::future<ProgramRun>> runs;

        for (int i = 0; i < atATime; ++i)
            runs.push_back (std::async (std::launch::async, []
            {
                return HostProgram::host ({ "editor", HostProgram::getPluginBundle().getFullPathName(), "--settle", "0",
                                            "--reopen", "1", "--attach-delay", "250" });
            }));

        for (auto& pending : runs)
        {
            const auto run = pending.get();
            ASSERT_EQ (run.exitCode, 0) << run.standardError;

            const auto result = run.json();
            EXPECT_EQ ((int) result["xErrors"], 0);
            EXPECT_EQ ((int) result["reopenedWidths"][0], 200);
        }
    }
}
