/*
 * Drives the update message card end to end. A fixture opens the card in an overlay host beside a
 * loopback test server, a click on the download button starts the transfer, and the message loop
 * runs until the card settles or closes. Parameterised cases set the server's reply, the checksum,
 * the file name and the state of the sandbox's Downloads folder. They then check the card's status
 * text, close button, height and the files left behind. Other tests cover a refused connection, a
 * stalled server, progress totals and the hand-off to the update helper. The last one follows a
 * signed update reply until its package is installed once a host holding the plug-in has ended.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "HostProgram.h"
#include "InstallerTestSupport.h"
#include "Platform/Files/TemporaryFolder.h"
#include "StubOpener.h"
#include "TestEnvironment.h"
#include "Update/InstallerDownload.h"
#include "Update/UpdateMessageViewer.h"
#include "UpdateTestSupport.h"

#include <csignal>
#include <cstdlib>

using UpdateTestHelpers::toBlock;

// The update card's download, checksum and hand-off, with a real message loop, the update
// test server on loopback and, for the hand-off, the real update helper in a temporary root.
namespace
{
// The body the test server sends in most cases. Its SHA-256 is the sum the card must accept.
const juce::String installerBytes ("the installer package bytes");

juce::String sha256Of (const juce::MemoryBlock& data)
{
    // Gives the digest as hex text. The UpperCaseSum case expects a mismatch for the upper-cased
    // form, so the card's comparison depends on letter case.
    return juce::SHA256 (data).toHexString();
}

juce::String fileUrl (const UpdateTestServer& server, const juce::String& caseName, const juce::String& fileName)
{
    // Keeps everything before the last "/updates/" of the case's check URL and appends "/files/"
    // and the name, so files are served under the same prefix as that case's update check.
    return server.getCheckUrl (caseName).toString (false).upToLastOccurrenceOf ("/updates/", false, false) + "/files/" + fileName;
}

juce::File getDownloads()
{
    // Downloads lies inside the sandbox's home, so the tests delete and recreate it freely.
    return TestEnvironment::getSandbox().getChildFile ("home/Downloads");
}

juce::File getTemporaryFolder()
{
    return TemporaryFolder::getUserFolder();
}

juce::StringArray listDownloadTemporaries()
{
    juce::StringArray names;

    // Only files directly in the folder whose names match the download prefix are listed, not
    // subfolders.
    for (const auto& file : getTemporaryFolder().findChildFiles (juce::File::findFiles, false, "ZelkDownload*"))
        names.add (file.getFileName());

    return names;
}

// Each test starts without a download's temporary file, whatever ran before it.
void removeDownloadTemporaries()
{
    for (const auto& file : getTemporaryFolder().findChildFiles (juce::File::findFiles, false, "ZelkDownload*"))
        file.deleteFile();
}

class CardFixture
{
public:
    CardFixture()
    {
        // Clears leftover temporaries so that the emptiness checks see only this test's files.
        removeDownloadTemporaries();
        owner.setSize (800, 600);
    }

    ~CardFixture()
    {
        // Closes any open card before the members are destroyed.
        host.close();
    }

    juce::String fileUrl (const juce::String& caseName, const juce::String& fileName) const
    {
        return ::fileUrl (server, caseName, fileName);
    }

    // A message card: never compact, so the heights it is given stay.
    UpdateMessageViewer* showCard (const UpdateQuery::DownloadInfo& download)
    {
        UpdateQuery::Message message;
        message.id = 1;
        message.url = "https://example.com/message";
        message.download = download;
        UpdateMessageViewer::openMessageViewer (true, message, host);
        // Null if opening did not put an UpdateMessageViewer into the host.
        return getCard();
    }

    UpdateMessageViewer* getCard() const
    {
        auto* dialog = host.getCurrent();
        // Null when no dialog is open, or when its content is some other component.
        return dialog != nullptr ? dynamic_cast<UpdateMessageViewer*> (&dialog->getContent()) : nullptr;
    }

    // Presses the card's download button (JUCE delivers the click through the loop). A quick
    // download can end, and close the card, before the loop comes round to the check.
    static void clickDownload (UpdateMessageViewer& card)
    {
        // The SafePointer turns null if the card is deleted, so the wait below never reads a
        // destroyed card.
        const juce::Component::SafePointer<UpdateMessageViewer> shown (&card);
        card.downloadButton.triggerClick();
        TestEnvironment::runMessageLoopUntil ([shown] { return shown == nullptr || shown->statusLabel.isVisible(); });
    }

    // Runs the loop until the card shows something else than its download state, or closes.
    bool waitUntilSettled (int timeoutMilliseconds = 30000)
    {
        return TestEnvironment::runMessageLoopUntil ([this]
        {
            auto* card = getCard();
            // The hand-off text counts as settled whether or not the progress bar is still shown.
            return card == nullptr || ! card->progressBar.isVisible() || card->statusLabel.getText() == "Preparing Installation...";
        }, timeoutMilliseconds);
    }

    UpdateTestServer server;
    juce::Component owner;
    // Declared after owner, which it takes for both arguments, so owner already exists when the
    // host is built.
    OverlayHost host { owner, owner };
};

UpdateQuery::DownloadInfo makeDownload (const juce::String& url, const juce::String& sha256,
                                        const juce::String& fileName = {}, const juce::String& action = {})
{
    UpdateQuery::DownloadInfo info;
    info.url = url;
    info.sha256 = sha256;
    info.fileName = fileName;
    info.afterDownloadAction = action;
    // Every download made here carries the same non-empty signature string.
    info.signature = "signature";
    return info;
}
} // namespace

//==============================================================================
struct DownloadCase
{
    const char* name;
    const char* serverCase;         // JSON description for the test server
    // Sets how the expected sum is made: from the body, from the body then upper-cased, or from
    // other bytes.
    enum Sum { right, upperCase, wrong } sum = right;
    bool nameTaken = false;         // a file of that name is in Downloads already
    const char* expectedText = nullptr;     // null: the card closes
    const char* expectedSaved = nullptr;    // file in Downloads holding the installer
    const char* action = "";                // the reply's after-download action
    bool downloadsIsAFile = false;          // the Downloads folder cannot be made
};

class CardDownloadTest : public testing::TestWithParam<DownloadCase> {};

TEST_P (CardDownloadTest, EndsWithItsTextAndItsFiles)
{
    const auto& c = GetParam();
    // Starts with no Downloads folder, so the name lists below hold only this case's files.
    getDownloads().deleteRecursively();

    if (c.nameTaken)
    {
        getDownloads().createDirectory();
        // An older setup.deb makes the card save the new file as setup(2).deb, as the case list
        // expects.
        getDownloads().getChildFile ("setup.deb").replaceWithText ("older");
    }

    if (c.downloadsIsAFile)
        getDownloads().replaceWithText ("a file");

    // Its recorded calls are checked below: one opening of Downloads on success, none on failure.
    StubOpener opener;
    CardFixture fixture;
    ASSERT_TRUE (fixture.server.isRunning());
    const auto body = toBlock (installerBytes);
    fixture.server.setCase ("file", juce::JSON::parse (c.serverCase), body);

    auto sum = sha256Of (body);

    if (c.sum == DownloadCase::upperCase)
        sum = sum.toUpperCase();
    else if (c.sum == DownloadCase::wrong)
        sum = sha256Of (toBlock ("another installer"));

    // The URL ends in setup.deb?lang=en and no file name is given, yet success saves setup.deb.
    // The query part is therefore not used in the saved name.
    auto* card = fixture.showCard (makeDownload (fixture.fileUrl ("file", "setup.deb?lang=en"), sum, {}, c.action));
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (card->downloadButton.isVisible());

    CardFixture::clickDownload (*card);
    ASSERT_TRUE (fixture.waitUntilSettled());

    // Names expected in Downloads besides the new file.
    const auto older = c.nameTaken ? juce::StringArray ("setup.deb") : juce::StringArray();

    if (c.expectedText == nullptr)
    {
        // Saved, shown in the file manager, and the card has closed.
        EXPECT_EQ (fixture.getCard(), nullptr);
        EXPECT_EQ (getDownloads().getChildFile (c.expectedSaved).loadFileAsString(), installerBytes);
        // Exactly one new file beside any older one, so no partial or temporary copy stays in
        // Downloads.
        EXPECT_EQ (InstallerTestHelpers::listNames (getDownloads()).size(), older.size() + 1);
        // The folder opening may arrive through the loop after the card has closed.
        EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return ! opener.getCalls().empty(); }));
        // One call with the Downloads folder's path, so the folder is shown rather than the file.
        EXPECT_EQ (opener.getCalls(), StubOpener::Calls { juce::StringArray (getDownloads().getFullPathName()) });
    }
    else
    {
        card = fixture.getCard();
        ASSERT_NE (card, nullptr);
        EXPECT_EQ (card->statusLabel.getText(), c.expectedText);
        EXPECT_EQ (card->closeButton.getButtonText(), "Close");
        EXPECT_EQ (card->getHeight(), 68);     // the status and the button row below it
        // After a failure, Downloads holds only what was there before.
        EXPECT_EQ (InstallerTestHelpers::listNames (getDownloads()), older);
        EXPECT_EQ (getDownloads().existsAsFile(), c.downloadsIsAFile);
        EXPECT_FALSE (opener.wasCalled());
    }

    // Nothing of the download is left once the card has gone.
    fixture.host.close();
    EXPECT_TRUE (listDownloadTemporaries().isEmpty());
    getDownloads().deleteRecursively();
}

// The fourth case's action differs from install_update only in letter case, and the card still
// saves and closes. A Content-Length of 100000 against the short body makes the transfer end
// early, which gives "Download failed".
INSTANTIATE_TEST_SUITE_P (Card, CardDownloadTest, testing::Values (
    DownloadCase { "SavedIntoDownloads", "{}", DownloadCase::right, false, nullptr, "setup.deb" },
    DownloadCase { "SecondDownloadGetsANumberedName", "{}", DownloadCase::right, true, nullptr, "setup(2).deb" },
    DownloadCase { "ResponseWithoutLength", R"({"length": false})", DownloadCase::right, false, nullptr, "setup.deb" },
    DownloadCase { "InstallActionInOtherLetterCaseSaves", "{}", DownloadCase::right, false, nullptr, "setup.deb", "Install_Update" },
    DownloadCase { "WrongSum", "{}", DownloadCase::wrong, false, "Download checksums don't match" },
    DownloadCase { "UpperCaseSum", "{}", DownloadCase::upperCase, false, "Download checksums don't match" },
    DownloadCase { "Status404", R"({"status": 404})", DownloadCase::right, false, "Download failed" },
    DownloadCase { "TransferCutShort", R"({"headers": [["Content-Length", "100000"]]})", DownloadCase::right, false, "Download failed" },
    DownloadCase { "DownloadsCannotBeMade", "{}", DownloadCase::right, false, "Download failed", nullptr, "", true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (CardDownload, RefusedConnectionCannotStart)
{
    CardFixture fixture;

    // A port that was just free: nothing listens there.
    juce::StreamingSocket socket;
    // Port 0 asks the system for any free port, which is read back and released before the card
    // connects.
    ASSERT_TRUE (socket.createListener (0, "127.0.0.1"));
    const auto port = socket.getBoundPort();
    socket.close();

    // The sum "00" is never compared, because the connection is refused first.
    auto* card = fixture.showCard (makeDownload ("http://127.0.0.1:" + juce::String (port) + "/setup.deb", "00"));
    CardFixture::clickDownload (*card);
    ASSERT_TRUE (fixture.waitUntilSettled());

    EXPECT_EQ (card->statusLabel.getText(), "Couldn't start download.");
    EXPECT_EQ (card->closeButton.getButtonText(), "Close");
    // Expects 85, the height the card has while downloading in the stalled test, not the 68 of the
    // failures that follow a transfer.
    EXPECT_EQ (card->getHeight(), 85);
}

TEST (CardDownload, StalledServerLeavesTheMessageThreadFreeAndTheCardClosable)
{
    CardFixture fixture;
    auto stalled = std::make_unique<UpdateTestServer>();
    // This server's case holds back the head of its reply, so the request never completes on its
    // own.
    stalled->setCase ("stalled", juce::JSON::parse (R"({"stall": "head"})"));

    auto* card = fixture.showCard (makeDownload (fileUrl (*stalled, "stalled", "setup.deb"), "00"));
    CardFixture::clickDownload (*card);

    // The request waits at the server while the loop goes on.
    ASSERT_TRUE (stalled->waitForRequests (1));
    EXPECT_EQ (card->statusLabel.getText(), "Downloading");
    EXPECT_EQ (card->closeButton.getButtonText(), "Cancel");
    EXPECT_EQ (card->getHeight(), 85);

    // Cancel closes the card at once, and the transfer with it, while the server still waits.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    card->closeButton.triggerClick();
    EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return fixture.getCard() == nullptr; }));
    // Closing must not wait for the stalled request. Five seconds is the bound checked.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
    EXPECT_TRUE (listDownloadTemporaries().isEmpty());
}

TEST (CardDownload, UnknownOrEmptyTotalKeepsTheBarBusy)
{
    CardFixture fixture;
    fixture.server.setCase ("stalled", juce::JSON::parse (R"({"stall": "head"})"));
    auto* card = fixture.showCard (makeDownload (fixture.fileUrl ("stalled", "setup.deb"), "00"));
    CardFixture::clickDownload (*card);
    ASSERT_TRUE (fixture.server.waitForRequests (1));

    // An empty body reports no progress worth seeing, so the calls are made here directly.
    const std::pair<juce::int64, double> cases[] { { 100, 0.5 }, { 0, -1.0 }, { -1, -1.0 } };

    for (const auto& [total, expected] : cases)
    {
        SCOPED_TRACE (total);
        // Setting 0.25 first lets the wait notice when progress changes the value through the
        // loop.
        card->progressBar.setProgress (0.25);
        card->progress (50, total);
        TestEnvironment::runMessageLoopUntil ([&] { return card->progressBar.progress != 0.25; });
        EXPECT_EQ (card->progressBar.progress, expected);
    }
}

struct NameCase
{
    const char* name;
    const char* fileName;
    const char* urlFile;
};

class CardFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P (CardFileNameTest, NameThatLeavesDownloadsWritesNothing)
{
    getDownloads().deleteRecursively();
    const auto home = TestEnvironment::getSandbox().getChildFile ("home");
    // A snapshot of the whole sandbox, used afterwards to show that neither action created
    // anything anywhere.
    const auto before = InstallerTestHelpers::listNames (TestEnvironment::getSandbox());

    // With no action and with install_update alike, a name that would leave Downloads must fail.
    for (const auto* action : { "", "install_update" })
    {
        SCOPED_TRACE (action);
        CardFixture fixture;
        fixture.server.setCase ("file", juce::JSON::parse ("{}"), toBlock (installerBytes));

        auto* card = fixture.showCard (makeDownload (fixture.fileUrl ("file", GetParam().urlFile),
                                                     sha256Of (toBlock (installerBytes)), GetParam().fileName, action));
        CardFixture::clickDownload (*card);
        // Runs the loop a fixed 300 ms before checking.
        TestEnvironment::runMessageLoopFor (300);

        EXPECT_EQ (card->statusLabel.getText(), "Download failed");
        // No request reached the server, so the name is rejected before any transfer starts.
        EXPECT_TRUE (fixture.server.getRequests().empty());
        EXPECT_FALSE (getDownloads().exists());
        EXPECT_FALSE (home.getChildFile ("x.deb").exists());
        EXPECT_FALSE (juce::File ("/x.deb").exists());
        EXPECT_TRUE (listDownloadTemporaries().isEmpty());
    }

    EXPECT_EQ (InstallerTestHelpers::listNames (TestEnvironment::getSandbox()), before);
}

// Each name climbs out of Downloads, is absolute, names a subfolder, names a home through a tilde,
// or is empty with a URL that ends in a slash.
INSTANTIATE_TEST_SUITE_P (Card, CardFileNameTest, testing::Values (
    NameCase { "Parent", "../x.deb", "setup.deb" },
    NameCase { "Absolute", "/x.deb", "setup.deb" },
    NameCase { "Subfolder", "a/b.deb", "setup.deb" },
    NameCase { "HomeFolder", "~", "setup.deb" },
    NameCase { "UnknownUsersHome", "~nosuchuser", "setup.deb" },
    NameCase { "EmptyNameAndUrlEndingInSlash", "", "" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
namespace
{
// A card whose download has been verified and handed to the launcher.
UpdateMessageViewer* startInstallationCard (CardFixture& fixture)
{
    const auto body = toBlock (installerBytes);
    fixture.server.setCase ("file", juce::JSON::parse ("{}"), body);

    // With the install_update action, a verified download goes on to the helper, which the tests
    // below watch.
    auto* card = fixture.showCard (makeDownload (fixture.fileUrl ("file", "zelk-update.deb"), sha256Of (body), {}, "install_update"));
    CardFixture::clickDownload (*card);
    // The result is not checked here. Callers check the card for null.
    fixture.waitUntilSettled();
    return fixture.getCard();
}

bool waitForResultShown (CardFixture& fixture)
{
    return TestEnvironment::runMessageLoopUntil ([&fixture]
    {
        auto* card = fixture.getCard();
        // The close button is disabled during the hand-off, so an enabled button with no bar means
        // the helper's outcome is shown.
        return card != nullptr && card->closeButton.isEnabled() && ! card->progressBar.isVisible();
    }, 60000);
}
} // namespace

TEST (CardHandOff, ClosedWhileTheHelperRunsReturnsAtOnce)
{
    TestInstallation installation (TestInstallation::Helper::none);
    // Waits for runners left by earlier tests, so the count of one below belongs to this test
    // alone.
    TestEnvironment::runMessageLoopUntil ([] { return UpdateInstallerLauncher::Runner::getNumRunning() == 0; });
    const auto idFile = TestEnvironment::getSandbox().getChildFile ("helper.pid");
    idFile.deleteFile();
    // Replaces the helper with a script that records its process id and then sleeps, so it keeps
    // running until it is killed.
    installation.setHelperScript ("echo $$ > '" + idFile.getFullPathName() + "'\nexec sleep 600");
    CardFixture fixture;

    auto* card = startInstallationCard (fixture);
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->statusLabel.getText(), "Preparing Installation...");
    EXPECT_FALSE (card->closeButton.isEnabled());
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return idFile.loadFileAsString().trim().isNotEmpty(); }));

    // Closing while the helper runs must not wait for it. The card is gone at once and the runner
    // still counts one.
    fixture.host.close();
    EXPECT_EQ (fixture.getCard(), nullptr);
    EXPECT_EQ (UpdateInstallerLauncher::Runner::getNumRunning(), 1);

    ::kill (idFile.loadFileAsString().trim().getIntValue(), SIGTERM);
    EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([] { return UpdateInstallerLauncher::Runner::getNumRunning() == 0; }));
}

struct ResultCase
{
    const char* name;
    enum Helper { none, real, realInstalledIn32BitViewOnly, zeroExit } helper;
    const char* expectedText;
    const char* expectedButton;
    int expectedHeight;     // 4 + 20 status + 10 + 10 + 30 button + 4 with an empty list is below the 85 of the download
};

class CardResultTest : public testing::TestWithParam<ResultCase> {};

TEST_P (CardResultTest, HelperOutcomeIsShown)
{
    const auto& c = GetParam();

    if (c.helper == ResultCase::real && ! InstallerTestHelpers::helperElevatesWithoutPrompt())
        GTEST_SKIP() << "the helper starts its waiting instance without a prompt only as root";

    // The missing-helper and zero-exit cases both start without the real helper. Zero-exit then
    // installs a script that exits at once.
    TestInstallation installation (c.helper == ResultCase::none || c.helper == ResultCase::zeroExit ? TestInstallation::Helper::none
                                                                                                     : TestInstallation::Helper::real);

    if (c.helper == ResultCase::zeroExit)
        installation.setHelperScript ("exit 0");

    if (c.helper == ResultCase::realInstalledIn32BitViewOnly)
    {
        // Leaves only an install location under the "32" view, which the HelperSeesNoInstallation
        // case expects to end in "Update canceled".
        installation.getRegistry().clear();
        installation.getRegistry().set ("InstallLocation", "32", installation.getInstallFolder().getFullPathName());
    }

    CapturingLogger logger;
    CardFixture fixture;
    auto* card = startInstallationCard (fixture);
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (waitForResultShown (fixture));

    EXPECT_EQ (card->statusLabel.getText(), c.expectedText);
    EXPECT_EQ (card->closeButton.getButtonText(), c.expectedButton);
    EXPECT_EQ (card->getHeight(), c.expectedHeight);
    // The instance list is visible only with the Ok button, yet it stays empty in every case here.
    EXPECT_EQ (card->instanceList.isVisible(), juce::String (c.expectedButton) == "Ok");
    EXPECT_TRUE (card->instanceList.rows.empty());
    // The missing-helper message is logged in that case alone.
    EXPECT_EQ (logger.getLines().contains ("Update helper not found!"), c.helper == ResultCase::none);
}

INSTANTIATE_TEST_SUITE_P (Card, CardResultTest, testing::Values (
    ResultCase { "NoHostRunning", ResultCase::real, "Please close all applications running Zelk", "Ok", 85 },
    ResultCase { "HelperSeesNoInstallation", ResultCase::realInstalledIn32BitViewOnly, "Update canceled", "Close", 68 },
    ResultCase { "HelperUnderstoodNothing", ResultCase::zeroExit, "Update failed", "Close", 68 },
    ResultCase { "MissingHelper", ResultCase::none, "Update failed", "Close", 68 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
namespace
{
juce::String makeSignedReply (const juce::String& uuid, const juce::String& pageUrl, const juce::String& downloadUrl,
                              const juce::String& sha256)
{
    // Wrapping the object in the var below makes the var hold a reference to it.
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("uuid", uuid);
    reply->setProperty ("status", "ok");
    // 0x10001 is above the 0x10000 the query's options give as the installed version, so the reply
    // offers an update.
    reply->setProperty ("version_available", 0x10001);
    reply->setProperty ("release_notes", pageUrl);
    reply->setProperty ("download", downloadUrl);
    reply->setProperty ("sha256", sha256);
    reply->setProperty ("signature", "package signature");
    reply->setProperty ("file_name", "zelk-1.0.1.deb");
    reply->setProperty ("after_download_action", "install_update");
    return juce::JSON::toString (juce::var (reply));
}
} // namespace

TEST (CardHandOff, FromASignedReplyToAnInstalledPackage)
{
    if (! InstallerTestHelpers::helperElevatesWithoutPrompt())
        GTEST_SKIP() << "the helper starts its waiting instance without a prompt only as root";

    TestInstallation installation;
    installation.createPackageDatabase();
    CardFixture fixture;

    // The package the update installs, served with its sum.
    const auto package = InstallerTestHelpers::makePackage (TestEnvironment::getSandbox(), "/opt/Zelk/update-marker", "1.0.1");
    ASSERT_TRUE (package.existsAsFile());
    juce::MemoryBlock packageBytes;
    package.loadFileAsData (packageBytes);
    fixture.server.setCase ("package", juce::JSON::parse ("{}"), packageBytes);
    fixture.server.setCase ("notes", juce::JSON::parse ("{}"), toBlock ("<html>notes</html>"));

    // A host that has the installed plug-in loaded blocks the installation.
    TestProcess host (HostProgram::getHostProgram(),
                      { HostProgram::getHostProgram().getFullPathName(), "idle", installation.getPluginBundle().getFullPathName(),
                        "--seconds", "120" });
    // The plug-in's shared library. The helper lists a process that has it mapped.
    const auto library = installation.getPluginBundle().getChildFile ("Contents/x86_64-linux/Zelk.so");
    // Allows up to 60 s for the host process to load the plug-in before any update starts.
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return host.hasMapped (library); }, 60000));

    // The signed reply of the update server.
    const juce::String uuid ("0f3c9a7e5b2d4c1a8e6f4b2d0c9a7e5b");
    const auto notesUrl = fixture.fileUrl ("notes", "index.html");
    const auto reply = toBlock (makeSignedReply (uuid, notesUrl, fixture.fileUrl ("package", "zelk.deb"), sha256Of (packageBytes)));
    // The header carries a signature of the exact reply bytes, made with the test key whose public
    // half goes into the options.
    fixture.server.setCase ("check", juce::JSON::parse (R"({"headers": [["X-Updater-Signature", ")"
                                                        + UpdateTestKey::get().sign (reply) + R"("]]})"), reply);

    UpdateQuery::Options options;
    options.productName = "Zelk";
    options.version = 0x10000;
    options.publicKey = UpdateTestKey::get().publicKeyText;
    options.url = fixture.server.getCheckUrl ("check");

    juce::PropertiesFile::Options settingsOptions;
    settingsOptions.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (getTemporaryFolder().getChildFile ("settings.xml"), settingsOptions);
    // The settings hold the same uuid that the reply carries.
    settings.setValue ("UUID", uuid);

    UpdateQuery query (options);
    query.execute (&settings);
    // downloadThread turning null marks the query's request as finished.
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return query.downloadThread == nullptr; }));
    ASSERT_TRUE (query.hasUpdates());

    // The notice shows the card once the notes answer; the user downloads.
    const auto notice = UpdateMessageViewer::showUpdate (query.getLatestVersion(), fixture.host, &settings);
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return fixture.getCard() != nullptr; }));
    auto* card = fixture.getCard();
    CardFixture::clickDownload (*card);
    ASSERT_TRUE (waitForResultShown (fixture));

    // The host is listed; the helper waits for it.
    ASSERT_TRUE (host.hasMapped (library)) << "the host stand-in ended before the helper looked for it";
    EXPECT_EQ (card->statusLabel.getText(), "Please close the following applications to complete the installation");
    ASSERT_EQ (card->instanceList.rows.size(), 1u);
    EXPECT_EQ (card->instanceList.rows[0].second->getText(), "ZelkHost");
    EXPECT_EQ (card->closeButton.getButtonText(), "Ok");
    // One helper instance is left waiting for the host.
    EXPECT_EQ (InstallerTestHelpers::findWaitingHelpers().size(), 1u);

    // The user closes the card and the host: the helper installs the package.
    card->closeButton.triggerClick();
    // Closing the card leaves the helper waiting. Ending the host then lets it install the
    // package.
    host.end();

    const auto marker = installation.getRoot().getChildFile ("opt/Zelk/update-marker");
    EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return marker.existsAsFile(); }, 60000));
    EXPECT_EQ (marker.loadFileAsString(), "1.0.1");
    // The waiting helper must exit once the package is installed.
    EXPECT_TRUE (InstallerTestHelpers::waitForHelpersToEnd (30000));
}
