/*
 * Tests for the update and message cards of UpdateMessageViewer. Most cases open a card through
 * the static openers into an OverlayHost on a bare component the size of the smallest editor, then
 * fetch it back and check its bounds, visible buttons, texts and colours. One case builds a card
 * directly to see how its width chooses between the compact and the full layout. A closing table
 * checks the address patterns that decide which pages the card's browser may load.
 */
#include <gtest/gtest.h>

#include "LookAndFeel/TesselColours.h"
#include "LookAndFeel/TesselLookAndFeel.h"
#include "TestEnvironment.h"
#include "Update/UpdateMessageViewer.h"

// The card's forms as its notice builds them, without a screen: off screen the card never
// builds its page view (the tests in the host program show it on screen).
namespace
{
// Owns everything one opened card needs: a look-and-feel, the component acting as the editor, and
// the overlay host that shows the card on it.
struct EditorArea
{
    EditorArea (int width, int height)
    {
        component.setSize (width, height);
        // The look-and-feel is set on the editor component, so the card inherits its fonts and
        // colours from here.
        component.setLookAndFeel (&lookAndFeel);
    }

    // Detaches the look-and-feel while the component still exists, so the component holds no
    // pointer to it as the members are destroyed.
    ~EditorArea() { component.setLookAndFeel (nullptr); }

    // Yields null when no overlay is open or when the open overlay's content is not an
    // UpdateMessageViewer. Each test asserts non-null before it uses the result.
    UpdateMessageViewer* getCard() const
    {
        return overlays.hasOverlay() ? dynamic_cast<UpdateMessageViewer*> (&overlays.getCurrent()->getContent()) : nullptr;
    }

    TesselLookAndFeel lookAndFeel;
    juce::Component component;
    // Declared after component, so it is built once the component exists and destroyed before it.
    OverlayHost overlays { component, component };
};

// Without a download, the url and hash stay empty and the card shows no Download button. An empty
// releaseNotes hides the release-notes button (checked at the assertion on its visibility).
UpdateQuery::VersionInfo makeVersion (bool withDownload, const juce::String& releaseNotes = "https://example.com/notes")
{
    UpdateQuery::VersionInfo info;
    info.version = 0x10001;
    info.releaseNotes = releaseNotes;

    if (withDownload)
    {
        info.download.url = "https://example.com/installer.exe";
        info.download.sha256 = "ab";
    }

    return info;
}

// Walks the buttons in a fixed order: skip, close, download. The joined string therefore checks
// both which buttons show and in what order. The close button's text changes with the card's kind
// ("Later", "Remind me later" or "Close").
juce::StringArray visibleButtonTexts (UpdateMessageViewer& card)
{
    juce::StringArray texts;

    for (auto* button : { &card.skipButton, &card.closeButton, &card.downloadButton })
        if (button->isVisible())
            texts.add (button->getButtonText());

    return texts;
}

// One row of the compact table: the reply to build, the card bounds it must produce, and the
// visible button texts joined by "|".
struct CompactCase
{
    const char* name;
    bool withDownload;
    const char* releaseNotes;
    juce::Rectangle<int> expected;
    const char* buttons;
};

// Between the last two rows only the release notes go away, and the card drops from 171 to 127 px.
// That 44 px is the two-line link's share.
const CompactCase compactCases[] = {
    // Fitted while it was still 300 px high; its own shrink is ignored during the fitting,
    // so it stays at the top. The title and "View release notes" take two lines each;
    // "Skip" and "Later" share a row above "Download", and "Remind me later" needs a row
    // (of two lines) to itself.
    { "with_download",             true,  "https://example.com/notes", { 17, 17, 112, 163 }, "Skip|Later|Download" },
    { "without_download",          false, "https://example.com/notes", { 17, 17, 112, 171 }, "Skip|Remind me later" },
    { "without_release_notes",     false, "",                          { 17, 17, 112, 127 }, "Skip|Remind me later" },
};

class CompactCard : public ::testing::TestWithParam<CompactCase> {};

// The editor is 146 px wide and the card sits 17 px in from each side, so 146 - 2 * 17 = 112 px
// wide in every row.
TEST_P (CompactCard, AnUpdateCardInTheSmallestEditorIsCompact)
{
    const auto& c = GetParam();
    EditorArea editor (146, 220);
    // The first argument true means the page answered. With false, nothing opens (see the test
    // whose page did not answer).
    UpdateMessageViewer::openUpdateViewer (true, makeVersion (c.withDownload, c.releaseNotes), editor.overlays, nullptr);

    auto* card = editor.getCard();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getBounds(), c.expected);
    EXPECT_EQ (card->browser, nullptr);
    EXPECT_TRUE (card->titleLabel.isVisible());
    EXPECT_EQ (card->titleLabel.getText(), "Update available");
    EXPECT_TRUE (card->titleLabel.getFont().isBold());
    EXPECT_EQ (card->releaseNotesButton.isVisible(), juce::String (c.releaseNotes).isNotEmpty());
    // The link colour is set on the release-notes button even in the row where that button is
    // hidden.
    EXPECT_EQ (card->releaseNotesButton.findColour (juce::TextButton::textColourOffId), TesselColours::link);
    EXPECT_EQ (visibleButtonTexts (*card).joinIntoString ("|"), c.buttons);

    // The buttons share the row equally.
    EXPECT_EQ (card->skipButton.getWidth(), card->closeButton.getWidth());
}

// The generator names each instance after its row, for example
// Table/CompactCard.AnUpdateCardInTheSmallestEditorIsCompact/with_download. Row names must
// therefore be valid identifiers, with underscores and no spaces.
INSTANTIATE_TEST_SUITE_P (Table, CompactCard, ::testing::ValuesIn (compactCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (UpdateMessageViewer, AWideCardIsFullAndKeepsItsCompactTexts)
{
    // Built with no overlay host, so its layout responds only to the sizes set below.
    UpdateMessageViewer card ("https://example.com/notes", {});
    // Shown by hand because no opener runs here; the expected strings include "Skip".
    card.skipButton.setVisible (true);
    card.setDownloadInfo (makeVersion (true).download);

    // At 359 px wide the card is still compact and fits its own height, turning the requested 300
    // into 100. At 400 px it keeps the requested 300 and switches to the full layout.
    card.setSize (359, 300);
    EXPECT_EQ (card.getHeight(), 100);
    EXPECT_EQ (visibleButtonTexts (card).joinIntoString ("|"), "Skip|Later|Download");

    card.setSize (400, 300);
    EXPECT_EQ (card.getHeight(), 300);
    // The full layout hides the title and the release-notes link but keeps the compact button
    // texts.
    EXPECT_FALSE (card.titleLabel.isVisible());
    EXPECT_FALSE (card.releaseNotesButton.isVisible());
    EXPECT_EQ (visibleButtonTexts (card).joinIntoString ("|"), "Skip|Later|Download");
}

TEST (UpdateMessageViewer, AMessageCardIsDarkWithAPlainCloseButtonAndNeverCompact)
{
    EditorArea editor (146, 220);
    UpdateQuery::Message message;
    message.url = "https://example.com/message";
    UpdateMessageViewer::openMessageViewer (true, message, editor.overlays);

    auto* card = editor.getCard();
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->messageMode);
    // Unlike an update card, the message card fills the editor less 17 px on every side: 146 - 34
    // = 112 wide and 220 - 34 = 186 high, with no compact shrink.
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (17, 17, 112, 186));
    // The background is read back from the component's properties as a 64-bit integer, so it is
    // compared as one.
    EXPECT_EQ ((juce::int64) card->getProperties()["cardBackground"], (juce::int64) 0xff1e1e1e);
    // A fully transparent button colour leaves only the text of the Close button visible.
    EXPECT_EQ (card->closeButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0x00000000));
    EXPECT_EQ (card->closeButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xb2ffffff));
    EXPECT_EQ (visibleButtonTexts (*card).joinIntoString ("|"), "Close");
    EXPECT_FALSE (card->titleLabel.isVisible());
    EXPECT_FALSE (card->releaseNotesButton.isVisible());

    // The button row sits 4 px inside the card.
    EXPECT_EQ (card->closeButton.getBounds(), juce::Rectangle<int> (4, 186 - 4 - 30, 104, 30));
}

TEST (UpdateMessageViewer, APageThatDidNotAnswerShowsNoCard)
{
    EditorArea editor (146, 220);
    // Both openers get false for "answered". Neither opens an overlay, even with a valid version
    // that has a download.
    UpdateMessageViewer::openUpdateViewer (false, makeVersion (true), editor.overlays, nullptr);
    UpdateMessageViewer::openMessageViewer (false, {}, editor.overlays);
    EXPECT_FALSE (editor.overlays.hasOverlay());
}

struct AllowedCase
{
    const char* name;
    const char* address;
    bool allowed;
};

// Each row is one address checked against the fixed pattern list below. An address without a
// wildcard must match its pattern exactly, so a longer path fails. "*" matches any rest, "?"
// matches one character (cdn1), and letter case counts.
const AllowedCase allowedCases[] = {
    { "the_page",            "https://example.com/message",          true },
    { "blank_page",          "about:blank",                          true },
    { "pattern",             "https://help.example.com/a/b?c=1",      true },
    { "one_character",       "https://cdn1.example.com/x.css",        true },
    { "other_case",          "https://EXAMPLE.com/message",           false },
    { "outside",             "https://elsewhere.example/",            false },
    { "prefix_only",         "https://example.com/message/more",      false },
};

class AllowedUrls : public ::testing::TestWithParam<AllowedCase> {};

TEST_P (AllowedUrls, ThePageBlankAndTheWhitelistLoadInTheCard)
{
    const auto& c = GetParam();
    const juce::StringArray patterns { "https://help.example.com/*", "https://cdn?.example.com/*", "about:blank",
                                       "https://example.com/message" };
    // isAllowed is static, so the rule is tested without building a browser: the pattern list goes
    // first, then the address.
    EXPECT_EQ (UpdateMessageViewer::SimpleWebBrowserComponent::isAllowed (patterns, c.address), c.allowed);
}

INSTANTIATE_TEST_SUITE_P (Table, AllowedUrls, ::testing::ValuesIn (allowedCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
