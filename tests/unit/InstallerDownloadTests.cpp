/*
 * Tests InstallerDownload in two parts. The first part covers static helpers that check a file
 * name, join it to a folder, take a name from the update reply or the URL, hash a stream and move
 * a finished file into the sandbox's Downloads folder. The second covers Transfer, a thread that
 * fetches a file from UpdateTestServer into a temporary file, checks its SHA-256 and, when given a
 * target, saves it there. TransferRecorder connects to a transfer's finished and progressed
 * signals and keeps counts that tests poll while TestEnvironment runs the message loop. Stop tests
 * destroy the transfer and time how long that takes.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestEnvironment.h"
#include "Update/InstallerDownload.h"
#include "UpdateTestSupport.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::URL getFileUrl (const UpdateTestServer& server, const juce::String& caseName, const juce::String& fileName)
{
    // Cuts the server's check URL for the case at its last /updates/ and appends /files/ and the
    // name, so root/updates/stalled becomes root/files/setup.deb.
    const auto root = server.getCheckUrl (caseName).toString (false).upToLastOccurrenceOf ("/updates/", false, false);
    return juce::URL (root + "/files/" + fileName);
}

juce::File getDownloads()
{
    // The Downloads folder inside the sandbox home, which the move tests delete and recreate.
    return TestEnvironment::getSandbox().getChildFile ("home/Downloads");
}

// Records what a transfer reports on the message thread.
struct TransferRecorder : public Object
{
    explicit TransferRecorder (InstallerDownload::Transfer& transfer)
    {
        // Only members are registered here. Calls arrive while a test runs the message loop.
        transfer.finished.connect<&TransferRecorder::finished> (this);
        transfer.progressed.connect<&TransferRecorder::progressed> (this);
    }

    juce::String getClassName() const override { return "TransferRecorder"; }

    // Counts finished reports: tests expect exactly one after completion and none after a stop.
    void finished() { ++reports; }
    void progressed (juce::int64 received, juce::int64 total) { lastProgress = { received, total }; }

    int reports = 0;
    // Starts at -2, -2 so a test can tell whether any progress report came at all.
    std::pair<juce::int64, juce::int64> lastProgress { -2, -2 };
};

} // namespace

struct FileNameCase
{
    const char* name;
    const char* fileName;
    bool accepted;
};

class FileNameTest : public testing::TestWithParam<FileNameCase> {};

TEST_P (FileNameTest, OnlyABareFileNameIsAcceptedAndJoinedAsText)
{
    const auto name = juce::String::fromUTF8 (GetParam().fileName);
    EXPECT_EQ (InstallerDownload::isAcceptableFileName (name), GetParam().accepted);

    // The target is the folder's path, a separator and the name as it stands, or none.
    const auto target = InstallerDownload::getTargetFile (getDownloads(), name);
    // When the name is accepted, the path is the folder's full path, a slash and the name
    // unchanged, so "Zelk 1.0.1 (x64)..deb" keeps its spaces and double dot. A refused name gives
    // an empty File.
    EXPECT_EQ (target.getFullPathName(), GetParam().accepted ? getDownloads().getFullPathName() + "/" + name : juce::String());
    // An empty folder gives an empty File even for an accepted name.
    EXPECT_EQ (InstallerDownload::getTargetFile ({}, name), juce::File());
}

// Rejected names include leading dots, separators of both kinds, control and line-break
// characters, and a leading tilde, which a shell reads as a home folder. A tilde inside a name and
// accented UTF-8 letters pass. The last argument names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P (Download, FileNameTest, testing::Values (
    FileNameCase { "Plain", "Zelk-1.0.1.deb", true },
    FileNameCase { "WithSpacesAndDots", "Zelk 1.0.1 (x64)..deb", true },
    FileNameCase { "Empty", "", false },
    FileNameCase { "Dot", ".", false },
    FileNameCase { "DotDot", "..", false },
    FileNameCase { "Parent", "../x.deb", false },
    FileNameCase { "Absolute", "/etc/x.deb", false },
    FileNameCase { "Subfolder", "a/b.deb", false },
    FileNameCase { "Backslash", "a\\b.deb", false },
    FileNameCase { "Hidden", ".bashrc", false },
    FileNameCase { "LineFeed", "x\n.deb", false },
    FileNameCase { "Delete", "x\x7f.deb", false },
    FileNameCase { "NextLine", "x\xc2\x85.deb", false },
    FileNameCase { "Accented", "Zelk-\xc3\xa9t\xc3\xa9.deb", true },
    FileNameCase { "HomeFolder", "~", false },
    FileNameCase { "OtherUsersHome", "~daemon", false },
    FileNameCase { "UnknownUsersHome", "~nosuchuser", false },
    FileNameCase { "TildeInside", "Zelk~1.deb", true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (InstallerDownloadFiles, NameComesFromTheReplyOrTheUrlsLastSegment)
{
    UpdateQuery::DownloadInfo info;
    info.url = "https://example.com/files/setup.msi?lang=en";
    // With no file name in the reply, the last URL segment is used without its query, so
    // setup.msi?lang=en gives setup.msi.
    EXPECT_EQ (InstallerDownload::getFileName (info), "setup.msi");

    info.fileName = "Zelk.deb";
    // A name in the reply wins over the URL.
    EXPECT_EQ (InstallerDownload::getFileName (info), "Zelk.deb");

    info.fileName = {};
    info.url = "https://example.com/files/";
    // A URL ending in a slash has an empty last segment, so the name is empty.
    EXPECT_EQ (InstallerDownload::getFileName (info), "");
}

TEST (InstallerDownloadFiles, Sha256IsLowerCaseHex)
{
    // false: the stream reads the literal in place without copying it.
    juce::MemoryInputStream abc ("abc", 3, false);
    // The digests of the three bytes abc and, below, of no bytes at all, each as 64 lower-case hex
    // digits.
    EXPECT_EQ (InstallerDownload::getSha256Text (abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // A null pointer with size zero is an empty stream, whose digest must still come out.
    juce::MemoryInputStream nothing (nullptr, 0, false);
    EXPECT_EQ (InstallerDownload::getSha256Text (nothing), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST (InstallerDownloadFiles, MoveCreatesDownloadsAndNumbersTakenNames)
{
    const auto downloads = getDownloads();
    // Deleted first, so moveToTarget has to create the folder itself.
    downloads.deleteRecursively();

    const auto first = InstallerDownload::createTemporaryFile (".msi");
    first.replaceWithText ("first");
    EXPECT_EQ (InstallerDownload::moveToTarget (first, downloads.getChildFile ("setup.msi")), downloads.getChildFile ("setup.msi"));

    const auto second = InstallerDownload::createTemporaryFile (".msi");
    second.replaceWithText ("second");
    // The first file holds the name, so the second gets (2) before the extension.
    EXPECT_EQ (InstallerDownload::moveToTarget (second, downloads.getChildFile ("setup.msi")), downloads.getChildFile ("setup(2).msi"));

    EXPECT_EQ (downloads.getChildFile ("setup.msi").loadFileAsString(), "first");
    EXPECT_EQ (downloads.getChildFile ("setup(2).msi").loadFileAsString(), "second");
    // A move takes each file away from its temporary place.
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    downloads.deleteRecursively();
}

TEST (InstallerDownloadFiles, MoveNeverReplacesWhatTakesTheName)
{
    const auto downloads = getDownloads();
    downloads.deleteRecursively();
    downloads.createDirectory();

    // A link to nothing: no file exists there, yet the name is taken.
    const auto target = downloads.getChildFile ("setup.msi");
    // A relative link to a name that does not exist: exists() is false for it, yet the name is in
    // use.
    ASSERT_EQ (::symlink ("nothing-here", target.getFullPathName().toRawUTF8()), 0);

    const auto file = InstallerDownload::createTemporaryFile (".msi");
    file.replaceWithText ("installer");
    // The link counts as taken, so the file goes to setup(2).msi and the link keeps pointing where
    // it did.
    EXPECT_EQ (InstallerDownload::moveToTarget (file, target), downloads.getChildFile ("setup(2).msi"));
    EXPECT_EQ (downloads.getChildFile ("setup(2).msi").loadFileAsString(), "installer");
    EXPECT_EQ (target.getLinkedTarget(), downloads.getChildFile ("nothing-here"));
    EXPECT_FALSE (file.exists());
    downloads.deleteRecursively();
}

// The private folder and Downloads on different file systems, as /tmp on tmpfs and a home on
// disk often are: the installer is copied, under a name nobody holds, and a stop leaves
// nothing at the target.
TEST (InstallerDownloadFiles, MoveAcrossFileSystemsCopiesWithoutReplacingAndStopsWhenAsked)
{
    // mkdtemp fills in the XXXXXX of this array in place.
    char pattern[] = "/dev/shm/zelk-test-XXXXXX";
    struct stat shared {}, home {};
    const auto downloads = getDownloads();
    downloads.deleteRecursively();
    downloads.createDirectory();

    if (::mkdtemp (pattern) == nullptr)
        GTEST_SKIP() << "no /dev/shm";

    const juce::File other (pattern);

    // Skips unless both paths stat and lie on different devices, since only then does the move
    // have to copy.
    if (::stat (pattern, &shared) != 0 || ::stat (downloads.getFullPathName().toRawUTF8(), &home) != 0 || shared.st_dev == home.st_dev)
    {
        other.deleteRecursively();
        GTEST_SKIP() << "/dev/shm is on the file system of the sandbox";
    }

    const auto file = other.getChildFile ("ZelkDownload-test.deb");
    // Ten bytes per repetition, 3,000,000 bytes in all.
    const auto content = juce::String::repeatedString ("installer ", 300000);
    file.replaceWithText (content);
    const auto target = downloads.getChildFile ("setup.deb");

    // A stop callback that always answers true: the move gives up, returns an empty File, leaves
    // no target and keeps the source.
    EXPECT_EQ (InstallerDownload::moveToTarget (file, target, [] { return true; }), juce::File());
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (file.existsAsFile());

    // Now a file holds the name, so the copy must go to setup(2).deb and leave "older" as it is.
    target.replaceWithText ("older");
    EXPECT_EQ (InstallerDownload::moveToTarget (file, target), downloads.getChildFile ("setup(2).deb"));
    EXPECT_EQ (downloads.getChildFile ("setup(2).deb").loadFileAsString(), content);
    EXPECT_EQ (target.loadFileAsString(), "older");
    // After a finished copy the source is removed, just as after a move within one file system.
    EXPECT_FALSE (file.exists());

    other.deleteRecursively();
    downloads.deleteRecursively();
}

TEST (InstallerDownloadFiles, FailedMoveLeavesNothingAtTheTarget)
{
    // A file where the Downloads folder should be: the folder cannot be made.
    const auto downloads = getDownloads();
    downloads.deleteRecursively();
    // A file named Downloads, so the folder cannot be created and the move fails.
    downloads.replaceWithText ("not a folder");

    const auto file = InstallerDownload::createTemporaryFile (".deb");
    file.replaceWithText ("installer");

    // Failure returns an empty File, leaves the blocking file unchanged and keeps the source for
    // the caller to remove.
    EXPECT_EQ (InstallerDownload::moveToTarget (file, downloads.getChildFile ("setup.deb")), juce::File());
    EXPECT_EQ (downloads.loadFileAsString(), "not a folder");
    EXPECT_TRUE (file.existsAsFile());
    downloads.deleteFile();
    file.deleteFile();
}

class InstallerDownloadStall : public testing::TestWithParam<const char*> {};

// Whether the server never answers or trickles its body, the message loop goes on, and
// stopping the transfer returns at once and reports nothing.
TEST_P (InstallerDownloadStall, StoppingReturnsAtOnceAndReportsNothing)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    // The parameter goes into the case as {"stall": "head"} or {"stall": "body"}.
    server.setCase ("stalled", juce::JSON::parse (juce::String (R"({"stall": ")") + GetParam() + R"("})"));

    const auto target = InstallerDownload::createTemporaryFile (".deb");
    // The expected digest "00" and the empty target File play no part, since the transfer is
    // stopped before it ends.
    auto transfer = std::make_unique<InstallerDownload::Transfer> (getFileUrl (server, "stalled", "setup.deb"), target, "00", juce::File());

    TransferRecorder recorder (*transfer);
    transfer->startThread();

    // Waits until the request reaches the server, so the stop below comes mid-transfer.
    ASSERT_TRUE (server.waitForRequests (1));
    // For 300 ms the loop must keep running, with no report arriving and the thread still busy.
    TestEnvironment::runMessageLoopFor (300);
    EXPECT_EQ (recorder.reports, 0);
    EXPECT_TRUE (transfer->isThreadRunning());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Destroying the transfer must stop its thread, and the time that takes is bounded at 5000 ms.
    transfer.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);

    // A further 200 ms lets any report already queued arrive, and none may.
    TestEnvironment::runMessageLoopFor (200);
    EXPECT_EQ (recorder.reports, 0);
    target.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Transfer, InstallerDownloadStall, testing::Values ("head", "body"));

TEST (InstallerDownloadTransfer, VerifiedFileStaysWhereItWasWrittenWithItsLastProgress)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const auto body = UpdateTestHelpers::toBlock ("installer bytes");
    server.setCase ("file", juce::JSON::parse ("{}"), body);

    const auto target = InstallerDownload::createTemporaryFile (".deb");
    // The expected digest is that of the body and no target is given, so the outcome is verified
    // and the file stays at the temporary path.
    InstallerDownload::Transfer transfer (getFileUrl (server, "file", "setup.deb"), target, juce::SHA256 (body).toHexString(), juce::File());

    TransferRecorder recorder (transfer);
    transfer.startThread();

    // Runs the message loop until the single report arrives, or 30 s pass.
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return recorder.reports == 1; }, 30000));
    EXPECT_EQ (transfer.getOutcome(), InstallerDownload::Transfer::Outcome::verified);
    EXPECT_EQ (target.loadFileAsString(), "installer bytes");
    // Both the received and the total figures of the last progress equal the body size, 15 bytes.
    EXPECT_EQ (recorder.lastProgress, std::make_pair ((juce::int64) body.getSize(), (juce::int64) body.getSize()));
    target.deleteFile();
}

// Stopped while the body flows and is summed: the transfer returns within a piece, reports
// nothing, and neither keeps its file nor saves anything.
TEST (InstallerDownloadTransfer, StoppedWhileSummingKeepsNothing)
{
    // 256 << 20 is 268,435,456 bytes, 256 MiB.
    constexpr juce::int64 size = 256 << 20;
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    server.setCase ("large", juce::JSON::parse ("{}"));
    const auto body = server.getBodyFile ("large");
    ASSERT_TRUE (body.create());
    // truncate extends the empty file to that size, and the added bytes read as zeros.
    ASSERT_EQ (::truncate (body.getFullPathName().toRawUTF8(), (off_t) size), 0);

    const auto temporary = InstallerDownload::createTemporaryFile (".deb");
    const auto target = getDownloads().getChildFile ("setup.deb");
    auto transfer = std::make_unique<InstallerDownload::Transfer> (getFileUrl (server, "large", "setup.deb"), temporary,
                                                                   juce::String::repeatedString ("0", 64), target);
    TransferRecorder recorder (*transfer);
    transfer->startThread();

    // Waits until at least size / 8, or 32 MiB, has arrived. The next check makes sure the whole
    // body had not yet come.
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return recorder.lastProgress.first >= size / 8; }, 60000));
    EXPECT_LT (recorder.lastProgress.first, size);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    transfer.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);

    TestEnvironment::runMessageLoopFor (200);
    EXPECT_EQ (recorder.reports, 0);
    // After the stop, neither the temporary file nor the target exists.
    EXPECT_FALSE (temporary.exists());
    EXPECT_FALSE (target.exists());
    body.deleteFile();
}

// Six downloads of six installers at once, from one process into one private folder and one
// target name: each writes a file of its own, and every one is saved under a name of its own.
TEST (InstallerDownloadTransfer, SeveralAtOnceEachWriteTheirOwnFileAndAllAreSaved)
{
    constexpr int numTransfers = 6;
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const auto downloads = getDownloads();
    downloads.deleteRecursively();

    std::vector<std::unique_ptr<InstallerDownload::Transfer>> transfers;
    std::vector<std::unique_ptr<TransferRecorder>> recorders;
    juce::StringArray contents, temporaryFiles;

    for (int i = 0; i < numTransfers; ++i)
    {
        // A few megabytes each, so that the transfers overlap.
        const auto content = juce::String::repeatedString (juce::String (i), 4 << 20);
        const auto body = UpdateTestHelpers::toBlock (content);
        const auto caseName = "installer" + juce::String (i);
        server.setCase (caseName, juce::JSON::parse ("{}"), body);

        // Each call must make a file of its own, which the duplicate check below confirms.
        const auto temporary = InstallerDownload::createTemporaryFile (".deb");
        EXPECT_TRUE (temporary.existsAsFile());
        contents.add (content);
        temporaryFiles.add (temporary.getFullPathName());

        transfers.push_back (std::make_unique<InstallerDownload::Transfer> (getFileUrl (server, caseName, "setup.deb"), temporary,
                                                                            juce::SHA256 (body).toHexString(), downloads.getChildFile ("setup.deb")));
        recorders.push_back (std::make_unique<TransferRecorder> (*transfers.back()));
    }

    // false makes the comparison case-sensitive, and six distinct paths must remain.
    temporaryFiles.removeDuplicates (false);
    EXPECT_EQ (temporaryFiles.size(), numTransfers);

    for (auto& transfer : transfers)
        transfer->startThread();

    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&]
    {
        // Waits until every recorder has exactly one report, or 60 s pass.
        return std::all_of (recorders.begin(), recorders.end(), [] (const auto& recorder) { return recorder->reports == 1; });
    }, 60000));

    juce::StringArray saved;

    for (int i = 0; i < numTransfers; ++i)
    {
        EXPECT_EQ (transfers[(size_t) i]->getOutcome(), InstallerDownload::Transfer::Outcome::saved) << i;
        // Each saved file holds its own transfer's digit, so no two transfers wrote into one file.
        EXPECT_EQ (transfers[(size_t) i]->getSavedFile().loadFileAsString(), contents[i]) << i;
        saved.add (transfers[(size_t) i]->getSavedFile().getFileName());
        EXPECT_FALSE (juce::File (temporaryFiles[i]).exists()) << i;
    }

    juce::StringArray found;

    for (const auto& file : downloads.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        found.add (file.getFileName());

    saved.sort (true);
    found.sort (true);
    EXPECT_EQ (saved, found);
    // Once sorted, setup(2).deb to setup(6).deb come before setup.deb, since '(' sorts before '.'.
    EXPECT_EQ (saved, juce::StringArray ({ "setup(2).deb", "setup(3).deb", "setup(4).deb", "setup(5).deb", "setup(6).deb", "setup.deb" }));

    // The transfers and their threads are destroyed before the folder they saved into is deleted.
    transfers.clear();
    downloads.deleteRecursively();
}
