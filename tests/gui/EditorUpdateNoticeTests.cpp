/*
 * Checks when the editor shows an update notice from a processor whose update query talks to a
 * loopback server. The fixture signs each reply with the test key and points the processor at the
 * server's check case. The tests read the editor's pending dialog, the processor's query and the
 * card in the overlay host. Together they show that found results pass to exactly one editor, and
 * only from the message loop after it opens.
 */
#include <gtest/gtest.h>

#include "AudioProcessor.h"
#include "TestEnvironment.h"
#include "UpdateTestSupport.h"
#include "editor/AudioProcessorEditor.h"

// When the editor starts its update notice: a processor that checks against the loopback
// update server, and editors opened before and after its results arrive.
namespace
{
// Written to the settings in SetUp and echoed in the uuid field of every reply built by setReply.
constexpr auto installationId = "0b7a3c51-2d4e-4f60-8a19-c2e3d4f5a6b7";

class EditorUpdateNotice : public ::testing::Test
{
protected:
    // The "page" case serves an empty HTML page, so the release-notes and message URLs both
    // resolve.
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        TestEnvironment::writeSetting ("UUID", installationId);
        server.setCase ("page", juce::JSON::parse (R"({"headers": [["Content-Type", "text/html"]]})"),
                        UpdateTestHelpers::toBlock ("<html></html>"));
    }

    // Builds the signed reply for the "check" case. A version of 0 together with messages gives a
    // reply that carries only messages.
    void setReply (int version, int numMessages)
    {
        juce::StringArray messages;

        // Message ids run from 1 to numMessages, so 3 gives the pages message1..message3 and 0
        // gives "messages": [].
        for (int i = 1; i <= numMessages; ++i)
            messages.add (R"({"id": )" + juce::String (i) + R"(, "url": ")" + server.getPageUrl ("page", "message" + juce::String (i)) + "\"}");

        const auto body = UpdateTestHelpers::toBlock (R"({"uuid": ")" + juce::String (installationId)
                                                      + R"(", "status": "ok", "version_available": )" + juce::String (version)
                                                      + R"(, "release_notes": ")" + server.getPageUrl ("page", "notes")
                                                      + R"(", "messages": [)" + messages.joinIntoString (",") + "]}");
        // The signature covers the exact body bytes, signed with the key whose public text
        // makeProcessor hands to the processor.
        server.setCase ("check", juce::JSON::parse (R"({"headers": [["X-Updater-Signature", ")" + UpdateTestKey::get().sign (body) + R"("]]})"), body);
    }

    std::unique_ptr<AudioProcessor> makeProcessor()
    {
        auto options = AudioProcessor::getUpdateQueryOptions();
        options.url = server.getCheckUrl ("check");
        options.publicKey = UpdateTestKey::get().publicKeyText;
        return std::make_unique<AudioProcessor> (options);
    }

    // Returns nullptr if no overlay appears before the loop gives up, or if the overlay's content
    // is not an UpdateMessageViewer.
    static UpdateMessageViewer* waitForCard (AudioProcessorEditor& editor)
    {
        TestEnvironment::runMessageLoopUntil ([&] { return editor.overlays.hasOverlay(); });
        return editor.overlays.hasOverlay() ? dynamic_cast<UpdateMessageViewer*> (&editor.overlays.getCurrent()->getContent()) : nullptr;
    }

    // A fresh server for each test; SetUp fails the test if it did not start.
    UpdateTestServer server;
};
} // namespace

TEST_F (EditorUpdateNotice, ResultsFoundBeforeTheEditorOpensAreShownOnceAMomentAfterItOpens)
{
    setReply (0x10001, 0);
    auto processor = makeProcessor();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return processor->updateQuery.hasUpdates(); }));

    {
        AudioProcessorEditor first (*processor);
        // Null right after construction: the notice is only started later, from the message loop.
        EXPECT_EQ (first.pendingUpdateDialog, nullptr);

        ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return first.pendingUpdateDialog != nullptr; }));
        // Starting the notice takes the results out of the processor's query, which is why the
        // second editor below gets nothing.
        EXPECT_FALSE (processor->updateQuery.hasUpdates());

        auto* card = waitForCard (first);
        ASSERT_NE (card, nullptr);
        EXPECT_EQ (card->version, 0x10001);

        // Once answered, the notice lets its check go.
        EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return first.pendingUpdateDialog->testLoad == nullptr; }));
    }

    // A second over one second is long enough for a notice to have started had any results been
    // left.
    AudioProcessorEditor second (*processor);
    TestEnvironment::runMessageLoopFor (1000);
    EXPECT_EQ (second.pendingUpdateDialog, nullptr);
    EXPECT_FALSE (second.overlays.hasOverlay());
}

TEST_F (EditorUpdateNotice, AnEditorClosedBeforeItsNoticeStartedLeavesTheResultsForTheNext)
{
    setReply (0x10001, 0);
    auto processor = makeProcessor();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return processor->updateQuery.hasUpdates(); }));

    // Built and destroyed before the message loop runs, so its notice never starts and never takes
    // the results.
    std::make_unique<AudioProcessorEditor> (*processor).reset();
    TestEnvironment::runMessageLoopFor (1000);
    EXPECT_TRUE (processor->updateQuery.hasUpdates());

    AudioProcessorEditor next (*processor);
    EXPECT_NE (waitForCard (next), nullptr);
}

TEST_F (EditorUpdateNotice, AnOpenEditorShowsTheFirstOfSeveralMessagesAtOnce)
{
    // Version 0 with three messages: the card switches to message mode and shows the first page,
    // message1.
    setReply (0, 3);
    auto processor = makeProcessor();
    AudioProcessorEditor editor (*processor);

    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return editor.pendingUpdateDialog != nullptr; }));
    EXPECT_FALSE (processor->updateQuery.hasUpdates());

    auto* card = waitForCard (editor);
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->messageMode);
    EXPECT_EQ (card->pageUrl, server.getPageUrl ("page", "message1"));
}
