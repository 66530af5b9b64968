#include <gtest/gtest.h>
#include <iostream>
#include <juce_graphics/juce_graphics.h>

#include "EditorColours.h"
#include "HostProgram.h"
#include "LookAndFeel.h"
#include "LookAndFeel/TesselColourIds.h"
#include "StubOpener.h"
#include "TestEnvironment.h"
#include "UpdateTestSupport.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Update/UpdateMessageViewer.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ZELK_TEST_BUILD_VST3
 #error "ZELK_TEST_BUILD_VST3 must name the test build of the plug-in"
#endif

// The test build of the plug-in in the host program under Xvfb, asking the loopback update
// server: the card over the editor, the page in a real web view, the launcher behind it.
namespace
{
constexpr auto installationId = "5d9c2e1a-7f3b-4c8e-9a61-0b2d4e6f8a10";
constexpr auto redPage = "<html><body style='margin:0;background:#ff0000'></body></html>";

// A page whose script navigates once it has loaded.
juce::String pageGoingTo (const juce::String& target)
{
    return "<html><body style='margin:0;background:#00ff00'><script>"
           "window.addEventListener('load', function () { setTimeout(function () { window.location.href = '"
         + target + "'; }, 300); });</script></body></html>";
}

juce::File testBuildBundle()
{
    return juce::File (ZELK_TEST_BUILD_VST3).getParentDirectory().getParentDirectory().getParentDirectory();
}

struct EditorRun
{
    ProgramRun program;
    juce::var result;
    juce::Image snapshot;
};

class UpdateCardInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        TestEnvironment::writeSetting ("UUID", installationId);
        ::setenv ("ZELK_TEST_UPDATE_URL", server.getCheckUrl ("check").toString (true).toRawUTF8(), 1);
        ::setenv ("ZELK_TEST_UPDATE_PUBLIC_KEY", UpdateTestKey::get().publicKeyText.toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ::unsetenv ("ZELK_TEST_UPDATE_URL");
        ::unsetenv ("ZELK_TEST_UPDATE_PUBLIC_KEY");
    }

    void setMessageReply (const juce::String& pageUrl, const juce::String& whitelistEntry)
    {
        setReply (R"({"uuid": ")" + juce::String (installationId) + R"(", "status": "ok", "version_available": 0, "messages": [)"
                  R"({"id": 1, "url": ")" + pageUrl + R"(", "whitelist": [")" + whitelistEntry + R"("]}]})");
    }

    void setReply (const juce::String& json)
    {
        const auto body = UpdateTestHelpers::toBlock (json);
        server.setCase ("check", juce::JSON::parse (R"({"headers": [["X-Updater-Signature", ")" + UpdateTestKey::get().sign (body) + R"("]]})"), body);
    }

    void setUpdateReply (int version, const juce::String& releaseNotes)
    {
        setReply (R"({"uuid": ")" + juce::String (installationId) + R"(", "status": "ok", "version_available": )"
                  + juce::String (version) + R"(, "release_notes": ")" + releaseNotes
                  + R"(", "download": "http://127.0.0.1:1/installer.deb", "sha256": "00"})");
    }

    void setPage (const juce::String& caseName, int status, const juce::String& html, const juce::String& stall = {})
    {
        auto description = juce::JSON::parse (R"({"headers": [["Content-Type", "text/html"]]})");
        description.getDynamicObject()->setProperty ("status", status);

        if (stall.isNotEmpty())
            description.getDynamicObject()->setProperty ("stall", stall);

        server.setCase (caseName, description, UpdateTestHelpers::toBlock (html));
    }

    EditorRun runEditor (const juce::String& name, const juce::String& steps)
    {
        const auto snapshot = TestEnvironment::getArtefactsFolder().getChildFile ("update-card-" + name + ".png");
        snapshot.deleteFile();

        EditorRun run;
        run.program = HostProgram::host ({ "editor", testBuildBundle().getFullPathName(), "--snapshot", snapshot.getFullPathName(),
                                           "--steps", steps });
        run.result = run.program.json();
        run.snapshot = juce::ImageFileFormat::loadFrom (snapshot);
        return run;
    }

    // Requests for a case's pages, by who made them: the page check or the web view.
    int countRequests (const juce::String& caseName, bool fromWebView) const
    {
        int count = 0;

        for (const auto& request : server.getRequests())
            if (request.path.startsWith ("/" + caseName + "/") && request.agent.contains ("WebKit") == fromWebView)
                ++count;

        return count;
    }

    static juce::StringArray threadNames (const juce::var& result, const juce::String& probe)
    {
        juce::StringArray names;

        if (const auto* threads = result["probes"][juce::Identifier (probe)]["threads"].getArray())
            for (const auto& name : *threads)
                names.add (name.toString());

        return names;
    }

    static int countChildren (const juce::var& result, const juce::String& probe)
    {
        const auto* children = result["probes"][juce::Identifier (probe)]["children"].getArray();
        return children != nullptr ? children->size() : -1;
    }

    UpdateTestServer server;
};

bool isClose (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour)
{
    int count = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (isClose (image.getPixelAt (x, y), colour, 40))
                ++count;

    return count;
}

const juce::Point<int> besideTheKnob { 3, 200 };   // plain editor background, outside any card
const juce::Point<int> cardBorder { 10, 60 };       // the card's 10 px border left of its content

// A copy of the test build's bundle, with its modes, whose web view program is made into
// something else: a program the child cannot run, or one that ends at once.
class BundleWithBrokenWebView
{
public:
    explicit BundleWithBrokenWebView (const std::function<void (const juce::File& program)>& breakProgram)
    {
        folder.createDirectory();
        const auto copied = HostProgram::run ({ "/bin/cp", "-a", testBuildBundle().getFullPathName(), folder.getFullPathName() });
        EXPECT_EQ (copied.exitCode, 0) << copied.standardError;

        const auto library = juce::File (ZELK_TEST_BUILD_VST3);
        program = getBundle().getChildFile ("Contents").getChildFile (library.getParentDirectory().getFileName()).getChildFile ("ZelkWebView");
        EXPECT_TRUE (program.existsAsFile());
        breakProgram (program);
    }

    ~BundleWithBrokenWebView() { folder.deleteRecursively(); }

    juce::File getBundle() const { return folder.getChildFile (testBuildBundle().getFileName()); }

private:
    juce::File folder { juce::File::createTempFile ("bundle") };
    juce::File program;
};

int countLinesContaining (const juce::String& text, const juce::String& part)
{
    int count = 0;

    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.contains (part))
            ++count;

    return count;
}
} // namespace

TEST_F (UpdateCardInHost, AnUpdateShowsTheCompactCardWithoutAPageViewAndSkipRemembersTheVersion)
{
    StubOpener opener;
    const auto releaseNotes = server.getPageUrl ("notes", "1.0.1.html");
    setPage ("notes", 200, redPage);
    setUpdateReply (0x10001, releaseNotes);

    // The compact card in a 146 x 220 editor: (7, 7) to (139, 190) with its border, the
    // title and "View release notes" on two lines each, and "Skip" beside "Later" in the
    // row above "Download".
    const EditorColours colours;
    const auto run = runEditor ("compact", EditorColours::waitFor (cardBorder, colours.card) + ";probe:card;snapshot:"
                                           + TestEnvironment::getArtefactsFolder().getChildFile ("update-card-compact-shown.png").getFullPathName()
                                           + ";click:73,89;click:43,129;" + EditorColours::waitFor (besideTheKnob, colours.background));
    ASSERT_EQ (run.program.exitCode, 0) << run.program.standardError;

    // The release notes went to the user's browser, as they are.
    EXPECT_EQ (opener.waitForCalls (1), StubOpener::Calls { juce::StringArray (releaseNotes) });

    const auto shown = juce::ImageFileFormat::loadFrom (TestEnvironment::getArtefactsFolder().getChildFile ("update-card-compact-shown.png"));
    ASSERT_TRUE (shown.isValid());
    EXPECT_TRUE (isClose (shown.getPixelAt (besideTheKnob.x, besideTheKnob.y), colours.backdrop));
    EXPECT_TRUE (isClose (shown.getPixelAt (cardBorder.x, cardBorder.y), colours.card));
    EXPECT_EQ (countPixels (shown, shown.getBounds(), juce::Colours::red), 0);

    // The page was checked once and never loaded into a web view, which was never built.
    EXPECT_EQ (countRequests ("notes", false), 1);
    EXPECT_EQ (countRequests ("notes", true), 0);
    EXPECT_FALSE (threadNames (run.result, "card").contains ("Webview"));
    EXPECT_EQ (countChildren (run.result, "card"), 0);

    // Skip closed the card and stored the version.
    ASSERT_TRUE (run.snapshot.isValid());
    EXPECT_TRUE (isClose (run.snapshot.getPixelAt (besideTheKnob.x, besideTheKnob.y), colours.background));
    EXPECT_EQ (TestEnvironment::readSetting ("skipUpdateVersion"), juce::String (0x10001));

    // The same offer in a new instance shows nothing; a newer one shows its card again.
    const auto skipped = runEditor ("skipped", "wait:3500");
    ASSERT_EQ (skipped.program.exitCode, 0) << skipped.program.standardError;
    EXPECT_TRUE (isClose (skipped.snapshot.getPixelAt (besideTheKnob.x, besideTheKnob.y), colours.background));

    setUpdateReply (0x10002, server.getPageUrl ("notes", "1.0.2.html"));
    const auto newer = runEditor ("newer", EditorColours::waitFor (besideTheKnob, colours.backdrop));
    ASSERT_EQ (newer.program.exitCode, 0) << newer.program.standardError;
    EXPECT_TRUE (isClose (newer.snapshot.getPixelAt (besideTheKnob.x, besideTheKnob.y), colours.backdrop));
    EXPECT_EQ (TestEnvironment::readSetting ("skipUpdateVersion"), juce::String (0x10001));
}

TEST_F (UpdateCardInHost, ReleaseNotesThatDoNotAnswer200ShowNoCard)
{
    setPage ("notes", 404, redPage);
    setUpdateReply (0x10001, server.getPageUrl ("notes", "missing.html"));

    const auto run = runEditor ("notes-404", "wait:3500");
    ASSERT_EQ (run.program.exitCode, 0) << run.program.standardError;
    ASSERT_TRUE (run.snapshot.isValid());
    EXPECT_EQ (countRequests ("notes", false), 1);
    EXPECT_TRUE (isClose (run.snapshot.getPixelAt (besideTheKnob.x, besideTheKnob.y), EditorColours().background));
}

TEST_F (UpdateCardInHost, AMessageShowsItsPageOnTheDarkCardAndLaunchesOnlyWhatLeavesItsWhitelist)
{
    StubOpener opener;
    const auto marker = TestEnvironment::getSandbox().getChildFile ("launched-by-page");
    const auto outside = "https://x.example/$(touch$IFS" + marker.getFullPathName() + ")";

    // The message page moves on to a whitelisted page, which then tries to leave.
    setPage ("message", 200, pageGoingTo (server.getPageUrl ("inside", "next.html")));
    setPage ("inside", 200, pageGoingTo (outside));
    setMessageReply (server.getPageUrl ("message", "welcome.html"), server.getPageUrl ("inside", "*"));

    // The page that tries to leave is the second one shown, and it stays on the card.
    const auto run = runEditor ("message", "wait-file:" + opener.getRecordFile().getFullPathName() + ";"
                                           + EditorColours::waitFor ({ 73, 80 }, juce::Colours::lime) + ";probe:card");
    ASSERT_EQ (run.program.exitCode, 0) << run.program.standardError;
    ASSERT_TRUE (run.snapshot.isValid());

    // The page check, then the web view itself fetched the page and the whitelisted one.
    EXPECT_EQ (countRequests ("message", false), 1);
    EXPECT_EQ (countRequests ("message", true), 1) << "WebKit did not load the message page";
    EXPECT_EQ (countRequests ("inside", true), 1);

    // The dark card with the page inside it, and the page nowhere else.
    EXPECT_TRUE (isClose (run.snapshot.getPixelAt (cardBorder.x, cardBorder.y), juce::Colour (0xff1e1e1e)));
    EXPECT_TRUE (isClose (run.snapshot.getPixelAt (73, 80), juce::Colour (0xff00ff00)));
    const auto card = juce::Rectangle<int> (7, 7, 132, 206);
    EXPECT_EQ (countPixels (run.snapshot, run.snapshot.getBounds(), juce::Colours::lime),
               countPixels (run.snapshot, card, juce::Colours::lime));

    // The address outside the whitelist went to the opener once, as one argument, and
    // nothing ran it as a command.
    EXPECT_EQ (opener.waitForCalls (1), StubOpener::Calls { juce::StringArray (outside) });
    EXPECT_FALSE (marker.exists());
    EXPECT_TRUE (threadNames (run.result, "card").contains ("Webview"));
}

TEST_F (UpdateCardInHost, ClosingTheEditorWhileItsPageStallsEndsTheCheckWithoutKillingIt)
{
    setPage ("notes", 200, redPage, "head");
    setUpdateReply (0x10001, server.getPageUrl ("notes", "stalled.html"));

    const auto run = runEditor ("stalled", "wait-thread:UrlTestLoad;probe:checking;close;probe:closed");

    // JUCE says so when it has to kill a thread that did not stop in time.
    EXPECT_FALSE (run.program.standardError.contains ("killing thread by force"));
    ASSERT_EQ (run.program.exitCode, 0) << run.program.standardError;

    EXPECT_TRUE (threadNames (run.result, "checking").contains ("UrlTestLoad"));
    EXPECT_FALSE (threadNames (run.result, "closed").contains ("UrlTestLoad"));
    EXPECT_LT ((double) run.result["closeMilliseconds"], (double) UpdateMessageViewer::TestLoad::stopTimeoutMilliseconds);
}

// The user presses Download; the server accepts the connection and never answers. Neither
// Cancel, nor closing the editor, nor unloading the plug-in waits for it.
TEST_F (UpdateCardInHost, ADownloadThatTheServerNeverAnswersHoldsNothingUp)
{
    setPage ("notes", 200, redPage);
    server.setCase ("installer", juce::JSON::parse (R"({"stall": "head"})"));
    setReply (R"({"uuid": ")" + juce::String (installationId) + R"(", "status": "ok", "version_available": 65537, "release_notes": ")"
              + server.getPageUrl ("notes", "1.0.1.html") + R"(", "download": ")" + server.getPageUrl ("installer", "setup.deb")
              + R"(", "sha256": "00"})");

    // In the 146 px editor the compact card is at (17, 17): "Download" alone in the last
    // row, 133 px into it; downloading, the card is 85 px high, centred, "Cancel" at its
    // bottom.
    const std::pair<const char*, const char*> endings[] {
        { "cancel", "click:73,137;probe:ended;close" },
        { "close-editor", "close;probe:ended" },
    };

    for (const auto& [name, ending] : endings)
    {
        SCOPED_TRACE (name);
        const auto requestsBefore = countRequests ("installer", false);
        const auto run = runEditor (juce::String ("stalled-download-") + name,
                                    EditorColours::waitFor (cardBorder, EditorColours().card) + ";click:73,165;wait-thread:UpdateDownload;probe:downloading;snapshot:"
                                    + TestEnvironment::getArtefactsFolder().getChildFile ("update-card-stalled-download.png").getFullPathName()
                                    + ";" + ending);
        ASSERT_EQ (run.program.exitCode, 0) << run.program.standardError;
        EXPECT_FALSE (run.program.standardError.contains ("killing thread by force"));

        // The download was under way, waiting for the server.
        EXPECT_EQ (countRequests ("installer", false), requestsBefore + 1);
        EXPECT_TRUE (threadNames (run.result, "downloading").contains ("UpdateDownload"));
        EXPECT_FALSE (threadNames (run.result, "ended").contains ("UpdateDownload"));

        // The step that ended it (the click includes 100 ms of the loop), closing the editor
        // and the unload each returned well within a hang's bound.
        const auto* steps = run.result["stepMilliseconds"].getArray();
        ASSERT_NE (steps, nullptr);
        constexpr int endingStep = 5;
        ASSERT_GT (steps->size(), endingStep);
        EXPECT_LT ((double) (*steps)[endingStep], 5000.0);
        EXPECT_LT ((double) run.result["closeMilliseconds"], 5000.0);
        EXPECT_LT ((double) run.result["unloadMilliseconds"], 5000.0);

        std::cout << name << ": ending step " << (double) (*steps)[endingStep] << " ms, editor close "
                  << (double) run.result["closeMilliseconds"] << " ms, unload " << (double) run.result["unloadMilliseconds"] << " ms" << std::endl;
    }
}

// The user presses Download for an installer of several hundred megabytes whose sum does
// not match, and closes the editor while it is being summed: once half of it has been written
// to the download's file, and once all of it has. Neither the close nor the unload waits
// for the sum, and the cancelled download leaves no file behind.
TEST_F (UpdateCardInHost, ClosingTheEditorWhileALargeInstallerIsSummedHoldsNothingUp)
{
    constexpr juce::int64 installerSize = 600 * 1024 * 1024;
    const auto downloads = TestEnvironment::getSandbox().getChildFile ("home/Downloads");
    const auto privateFolder = TemporaryFolder::getUserFolder();
    ASSERT_NE (privateFolder, juce::File());

    setPage ("notes", 200, redPage);
    setReply (R"({"uuid": ")" + juce::String (installationId) + R"(", "status": "ok", "version_available": 65537, "release_notes": ")"
              + server.getPageUrl ("notes", "1.0.1.html") + R"(", "download": ")" + server.getPageUrl ("installer", "setup.deb")
              + R"(", "sha256": ")" + juce::String::repeatedString ("0", 64) + R"("})");
    server.setCase ("installer", juce::JSON::parse ("{}"));

    // A sparse file: the server reads it piece by piece, and nothing holds it whole.
    const auto body = server.getBodyFile ("installer");
    ASSERT_TRUE (body.create());
    ASSERT_EQ (::truncate (body.getFullPathName().toRawUTF8(), (off_t) installerSize), 0);

    const std::pair<const char*, juce::int64> endings[] {
        { "half-written", installerSize / 2 },
        { "all-written", installerSize },
    };

    for (const auto& [name, writtenSize] : endings)
    {
        SCOPED_TRACE (name);
        const auto run = runEditor (juce::String ("summed-download-") + name,
                                    EditorColours::waitFor (cardBorder, EditorColours().card) + ";click:73,165;wait-thread:UpdateDownload;wait-file:"
                                    + privateFolder.getChildFile ("ZelkDownload*.deb").getFullPathName() + "," + juce::String (writtenSize)
                                    + ";probe:summing;close;probe:closed");
        ASSERT_EQ (run.program.exitCode, 0) << run.program.standardError;
        EXPECT_FALSE (run.program.standardError.contains ("killing thread by force"));

        EXPECT_TRUE (threadNames (run.result, "summing").contains ("UpdateDownload"));
        EXPECT_FALSE (threadNames (run.result, "closed").contains ("UpdateDownload"));
        EXPECT_LT ((double) run.result["closeMilliseconds"], 2000.0);
        EXPECT_LT ((double) run.result["unloadMilliseconds"], 2000.0);

        // Nothing was saved, and the download's own file is gone.
        EXPECT_EQ (downloads.getNumberOfChildFiles (juce::File::findFiles, "setup*"), 0);
        EXPECT_EQ (privateFolder.getNumberOfChildFiles (juce::File::findFiles, "ZelkDownload*"), 0);

        std::cout << name << ": editor close " << (double) run.result["closeMilliseconds"] << " ms, unload "
                  << (double) run.result["unloadMilliseconds"] << " ms" << std::endl;
    }

    body.deleteFile();
}

// Message cards opened and closed fifty times in one host, each in an instance of its own:
// every card's web view runs in the program shipped beside the plug-in, not in a fork of
// the host, and none of them keeps the host from closing it.
TEST_F (UpdateCardInHost, FiftyMessageCardsOpenAndCloseWithoutAHang)
{
    setPage ("message", 200, "<html><body style='margin:0;background:#00ff00'></body></html>");
    setMessageReply (server.getPageUrl ("message", "welcome.html"), server.getPageUrl ("message", "*"));

    const auto run = HostProgram::host ({ "message-cards", testBuildBundle().getFullPathName(), "--cycles", "50" }, 540000);
    ASSERT_EQ (run.exitCode, 0) << run.standardError;

    const auto result = run.json();
    EXPECT_EQ ((int) result["webViews"], 50) << run.standardError;
    EXPECT_EQ (result["webViewPrograms"].toString(), "ZelkWebView");
    EXPECT_EQ ((int) result["childrenLeft"], 0);
}

// The card's web view runs in a child that cannot start or ends at once: the host lives, the
// card shows no page and says so once in the log, and the card, the editor and the plug-in
// close as usual.
TEST_F (UpdateCardInHost, AMessageCardWhoseWebViewCannotRunClosesAndTheHostLives)
{
    setPage ("message", 200, "<html><body style='margin:0;background:#00ff00'></body></html>");
    setMessageReply (server.getPageUrl ("message", "welcome.html"), server.getPageUrl ("message", "*"));

    const std::pair<const char*, std::function<void (const juce::File&)>> brokenPrograms[] {
        { "not executable", [] (const juce::File& program) { EXPECT_EQ (::chmod (program.getFullPathName().toRawUTF8(), 0644), 0); } },
        { "ends at once", [] (const juce::File& program)
          {
              EXPECT_TRUE (program.replaceWithText ("#!/bin/sh\nexit 0\n"));
              EXPECT_EQ (::chmod (program.getFullPathName().toRawUTF8(), 0755), 0);
          } },
    };

    for (const auto& [name, breakProgram] : brokenPrograms)
    {
        SCOPED_TRACE (name);
        const BundleWithBrokenWebView bundle (breakProgram);
        const auto snapshot = TestEnvironment::getArtefactsFolder().getChildFile ("update-card-broken-web-view.png");

        // The dark card is shown, then its "Close" (the last row, 30 px above the card's
        // bottom at 213 and its 4 px margin) closes it; then the editor closes.
        const EditorColours colours;
        const auto run = HostProgram::host ({ "editor", bundle.getBundle().getFullPathName(), "--steps",
                                              EditorColours::waitFor (cardBorder, juce::Colour (0xff1e1e1e)) + ";wait:1000;probe:card;snapshot:"
                                              + snapshot.getFullPathName() + ";click:73,194;" + EditorColours::waitFor (besideTheKnob, colours.background)
                                              + ";probe:closed;close" });

        ASSERT_EQ (run.exitCode, 0) << run.standardError;
        const auto result = run.json();

        // No page: the child never showed one and no thread serves it.
        const auto shown = juce::ImageFileFormat::loadFrom (snapshot);
        ASSERT_TRUE (shown.isValid());
        EXPECT_EQ (countPixels (shown, shown.getBounds(), juce::Colours::lime), 0);
        EXPECT_EQ (countRequests ("message", true), 0);
        EXPECT_FALSE (threadNames (result, "card").contains ("Webview"));
        EXPECT_EQ (countChildren (result, "closed"), 0);

        EXPECT_EQ (countLinesContaining (run.standardError, "the web view's program could not start or has ended"), 1) << run.standardError;
        EXPECT_LT ((double) result["closeMilliseconds"], 5000.0);
        EXPECT_LT ((double) result["unloadMilliseconds"], 5000.0);
    }
}
