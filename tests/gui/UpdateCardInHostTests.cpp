#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "HostProgram.h"
#include "LookAndFeel.h"
#include "LookAndFeel/TesselColourIds.h"
#include "TestEnvironment.h"
#include "UpdateTestSupport.h"
#include "Update/UpdateMessageViewer.h"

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

// A stand-in xdg-open first in the host's PATH that records each call, one line per argument.
class StubOpener
{
public:
    StubOpener()
    {
        folder = TestEnvironment::getSandbox().getChildFile ("host-bin");
        folder.createDirectory();
        record = folder.getChildFile ("xdg-open-calls.txt");
        record.deleteFile();

        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n{ echo CALL; for a in \"$@\"; do printf 'ARG %s\\n' \"$a\"; done; } >> \""
                                + record.getFullPathName() + "\"\n", false, false, "\n");
        script.setExecutePermission (true);

        previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        ::setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~StubOpener() { ::setenv ("PATH", previousPath.toRawUTF8(), 1); }

    juce::StringArray getCalls() const
    {
        auto lines = juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
        lines.removeEmptyStrings();
        return lines;
    }

    juce::File folder, record;
    juce::String previousPath;
};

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

// The editor's own colours in the scheme the host's desktop gives it (light under Xvfb).
struct EditorColours
{
    EditorColours()
    {
        LookAndFeel lookAndFeel;
        background = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
        backdrop = background.overlaidWith (lookAndFeel.findColour (TesselColourIds::overlayBackdropColourId));
        card = lookAndFeel.findColour (juce::AlertWindow::backgroundColourId);
    }

    juce::Colour background, backdrop, card;
};

const juce::Point<int> besideTheKnob { 3, 200 };   // plain editor background, outside any card
const juce::Point<int> cardBorder { 10, 60 };       // the card's 10 px border left of its content
} // namespace

TEST_F (UpdateCardInHost, AnUpdateShowsTheCompactCardWithoutAPageViewAndSkipRemembersTheVersion)
{
    StubOpener opener;
    const auto releaseNotes = server.getPageUrl ("notes", "1.0.1.html");
    setPage ("notes", 200, redPage);
    setUpdateReply (0x10001, releaseNotes);

    // The compact card in a 146 x 220 editor: (7, 7) to (139, 148) with its border, "View
    // release notes" across it below the title, and "Skip" the first of three buttons in
    // the bottom row.
    const auto run = runEditor ("compact", "wait:3500;probe:card;snapshot:" + TestEnvironment::getArtefactsFolder()
                                               .getChildFile ("update-card-compact-shown.png").getFullPathName()
                                           + ";click:73,76;wait:500;click:39,113;wait:500");
    ASSERT_EQ (run.program.exitCode, 0) << run.program.standardError;

    // The release notes went to the user's browser, as they are.
    EXPECT_EQ (opener.getCalls(), juce::StringArray ("CALL", "ARG " + releaseNotes));

    const auto shown = juce::ImageFileFormat::loadFrom (TestEnvironment::getArtefactsFolder().getChildFile ("update-card-compact-shown.png"));
    ASSERT_TRUE (shown.isValid());
    const EditorColours colours;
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
    const auto newer = runEditor ("newer", "wait:3500");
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

    const auto run = runEditor ("message", "wait:9000;probe:card");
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
    EXPECT_EQ (opener.getCalls(), juce::StringArray ("CALL", "ARG " + outside));
    EXPECT_FALSE (marker.exists());
    EXPECT_TRUE (threadNames (run.result, "card").contains ("Webview"));
}

TEST_F (UpdateCardInHost, ClosingTheEditorWhileItsPageStallsEndsTheCheckWithoutKillingIt)
{
    setPage ("notes", 200, redPage, "head");
    setUpdateReply (0x10001, server.getPageUrl ("notes", "stalled.html"));

    const auto run = runEditor ("stalled", "wait:3000;probe:checking;close;probe:closed");

    // JUCE says so when it has to kill a thread that did not stop in time.
    EXPECT_FALSE (run.program.standardError.contains ("killing thread by force"));
    ASSERT_EQ (run.program.exitCode, 0) << run.program.standardError;

    EXPECT_TRUE (threadNames (run.result, "checking").contains ("UrlTestLoad"));
    EXPECT_FALSE (threadNames (run.result, "closed").contains ("UrlTestLoad"));
    EXPECT_LT ((double) run.result["closeMilliseconds"], (double) UpdateMessageViewer::TestLoad::stopTimeoutMilliseconds);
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
