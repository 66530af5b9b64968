/*
 * Opens the update card in an editor-sized area at two widths, drives it through five states
 * against a local test server, checks its layout and writes a picture of each state. EditorArea
 * stands in for the editor: it owns the look-and-feel and the OverlayHost through which
 * openUpdateViewer shows the card, and getCard finds the card again. checkCard measures the
 * buttons, labels and program list against the card's bounds, and makeProgramsFolder supplies the
 * program files the last state lists.
 */
#include <gtest/gtest.h>

#include "LookAndFeel.h"
#include "TestEnvironment.h"
#include "Update/UpdateMessageViewer.h"
#include "UpdateTestSupport.h"

#include <cmath>

// The compact update card in the editor's smallest and largest size, in each of its states,
// drawn as the editor shows it: every button lies on the card with its whole label, every
// text has the lines it needs, and every program to close can be scrolled to.
namespace
{
// The editor's area with its background, its look-and-feel and its overlay host.
struct EditorArea : public juce::Component
{
    explicit EditorArea (int width)
    {
        setLookAndFeel (&lookAndFeel);
        // The height keeps a ratio of 220 to 146: a width of 146 gives 220, and 292 gives 146 *
        // 220 / 146 * 2 = 440.
        setSize (width, width * 220 / 146);
    }

    ~EditorArea() override
    {
        // Closes any shown overlay while the area and its look-and-feel still exist, before the
        // look-and-feel is cleared.
        overlays.close();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

    UpdateMessageViewer* getCard() const
    {
        // Null when no overlay is shown or when the shown content is not an UpdateMessageViewer.
        return overlays.hasOverlay() ? dynamic_cast<UpdateMessageViewer*> (&overlays.getCurrent()->getContent()) : nullptr;
    }

    LookAndFeel lookAndFeel;
    // Declared after lookAndFeel, so it is built after it and destroyed before it.
    OverlayHost overlays { *this, *this };
};

juce::File makeProgramsFolder (int count)
{
    const auto folder = TestEnvironment::getSandbox().getChildFile ("ZelkInstances-pictures");
    // Deleting and recreating the folder means each call starts with no files left over.
    folder.deleteRecursively();
    folder.createDirectory();

    const char* const names[] { "Ardour 8", "Bitwig Studio", "Carla", "Qtractor", "REAPER", "Zrythm" };

    for (int i = 0; i < count; ++i)
        folder.getChildFile (juce::String (names[i % 6]) + ".desktop").replaceWithText ("[Desktop Entry]\n");

    return folder;
}

// A label is whole when it has room for the lines its words need, none of them wider
// than the text's room: a necessary condition measured with the font alone.
void expectWholeLabel (WrappingTextButton& button, const juce::String& where)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, WrappingTextButton::lineButtonHeight);
    // The room is the width less a margin of 0.6 font heights, rounded, on each side; a font 15
    // high gives margins of 9, so a button 120 wide has 102.
    const auto room = (float) (button.getWidth() - 2 * juce::roundToInt (font.getHeight() * 0.6f));
    const auto text = button.getButtonText();

    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
        EXPECT_LE (font.getStringWidthFloat (word), room) << where << ": \"" << word << "\" of \"" << text << "\"";

    // The lines needed are the whole text's width over the room, rounded up: 250 over 102 gives 3
    // lines, so the button must be at least 45 high with that font. With no room the count is
    // 1000, so the height check fails.
    const auto lines = room > 0.0f ? std::ceil (font.getStringWidthFloat (text) / room) : 1000.0f;
    EXPECT_GE ((float) button.getHeight(), lines * font.getHeight()) << where << ": \"" << text << "\"";
}

void checkCard (UpdateMessageViewer& card, const juce::String& where)
{
    auto* dialog = card.getParentComponent();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->getLocalBounds().contains (card.getBounds())) << where << ": the card leaves the editor";

    // A state shows only some of the buttons, so hidden ones are skipped.
    for (auto* button : { &card.skipButton, &card.closeButton, &card.releaseNotesButton, &card.downloadButton })
    {
        if (! button->isVisible())
            continue;

        EXPECT_TRUE (card.getLocalBounds().contains (button->getBounds()))
            << where << ": \"" << button->getButtonText() << "\" at " << button->getBounds().toString();
        expectWholeLabel (*button, where);
    }

    for (auto* label : { &card.titleLabel, &card.statusLabel })
    {
        if (! label->isVisible())
            continue;

        EXPECT_TRUE (card.getLocalBounds().contains (label->getBounds())) << where << ": \"" << label->getText() << "\"";
        // A label at least as tall as JUCE wants for its text at its width cuts off no line.
        EXPECT_GE (label->getHeight(), label->getHeightForWidth (label->getWidth())) << where << ": \"" << label->getText() << "\"";
    }

    if (card.instanceList.isVisible())
    {
        ASSERT_NE (card.instanceViewport, nullptr);
        EXPECT_TRUE (card.getLocalBounds().contains (card.instanceViewport->getBounds())) << where;
        // With the list at its preferred height, only the viewport decides whether rows are
        // hidden.
        EXPECT_EQ (card.instanceList.getHeight(), card.instanceList.getPreferredHeight()) << where;

        // Every row can be scrolled into view.
        const auto hidden = card.instanceList.getHeight() > card.instanceViewport->getHeight();
        EXPECT_EQ (card.instanceViewport->getVerticalScrollBar().isVisible(), hidden) << where;
        // Asking to scroll by the list's full height takes the view as far down as the viewport
        // allows; the last row must then lie inside the view, and the view is put back at the top.
        card.instanceViewport->setViewPosition (0, card.instanceList.getHeight());
        const auto& lastRow = *card.instanceList.rows.back().second;
        EXPECT_TRUE (card.instanceViewport->getViewArea().contains (lastRow.getBounds())) << where;
        card.instanceViewport->setViewPosition (0, 0);
    }
}

void writePicture (EditorArea& editor, const juce::String& name)
{
    const auto file = TestEnvironment::getArtefactsFolder().getChildFile ("update-card-" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    // The snapshot covers the whole editor area, so the picture shows the card over the editor's
    // background.
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (editor.createComponentSnapshot (editor.getLocalBounds()), out));
}
} // namespace

class CompactCardPictures : public ::testing::TestWithParam<int> {};

TEST_P (CompactCardPictures, EveryStateIsReadable)
{
    const auto width = GetParam();
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    server.setCase ("stalled", juce::JSON::parse (R"({"stall": "head"})"));
    // The "file" case serves bytes whose checksum cannot be the "00" given below, which is how the
    // failed state ends in the checksum message checked later.
    server.setCase ("file", juce::JSON::parse ("{}"), UpdateTestHelpers::toBlock ("installer bytes"));

    const juce::StringArray states { "offer", "downloading", "failed", "result", "programs" };

    for (const auto& state : states)
    {
        const auto where = state + " at " + juce::String (width);
        SCOPED_TRACE (where);
        // A fresh area for each state, so no card or overlay carries over from the one before.
        EditorArea editor (width);

        UpdateQuery::VersionInfo version;
        version.version = 0x10001;
        version.releaseNotes = "https://example.com/notes";
        version.download.url = server.getPageUrl (state == "failed" ? "file" : "stalled", "setup.deb");
        version.download.sha256 = "00";
        UpdateMessageViewer::openUpdateViewer (true, version, editor.overlays, nullptr);

        auto* card = editor.getCard();
        ASSERT_NE (card, nullptr);

        // Every state but the offer starts the download and waits for the status text to appear.
        if (state != "offer")
        {
            card->downloadButton.triggerClick();
            ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([card] { return card->statusLabel.isVisible(); }));
        }

        if (state == "failed")
            ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([card] { return ! card->progressBar.isVisible(); }, 30000));

        if (state == "result")
            card->installerFinished ({ UpdateInstallerLauncher::Result::completed, {} });

        // The result and programs states are reported straight to the card; the programs state
        // lists the six files made here.
        if (state == "programs")
            card->installerFinished ({ UpdateInstallerLauncher::Result::applicationsToClose, makeProgramsFolder (6) });

        // Gives the card 50 ms of message loop to lay out its new state before it is measured.
        TestEnvironment::runMessageLoopFor (50);
        checkCard (*card, where);

        if (state == "downloading")
            EXPECT_GE (card->progressBar.getHeight(), 7);

        if (state == "failed")
            EXPECT_EQ (card->statusLabel.getText(), "Download checksums don't match");

        if (state == "programs")
            EXPECT_EQ (card->instanceList.rows.size(), 6u);

        writePicture (editor, state + "-" + juce::String (width));
    }
}

// Runs the test at the editor's widths 146 and 292, named Width146 and Width292.
INSTANTIATE_TEST_SUITE_P (Editor, CompactCardPictures, ::testing::Values (146, 292),
                          [] (const auto& info) { return "Width" + std::to_string (info.param); });
