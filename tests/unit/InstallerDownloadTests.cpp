#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestEnvironment.h"
#include "Update/InstallerDownload.h"
#include "UpdateTestSupport.h"

#include <atomic>
#include <utility>

namespace
{
juce::URL getFileUrl (const UpdateTestServer& server, const juce::String& caseName, const juce::String& fileName)
{
    const auto root = server.getCheckUrl (caseName).toString (false).upToLastOccurrenceOf ("/updates/", false, false);
    return juce::URL (root + "/files/" + fileName);
}

juce::File getDownloads()
{
    return TestEnvironment::getSandbox().getChildFile ("home/Downloads");
}

// Records what a transfer reports on the message thread.
struct TransferRecorder : public Object
{
    explicit TransferRecorder (InstallerDownload::Transfer& transfer)
    {
        transfer.finished.connect<&TransferRecorder::finished> (this);
        transfer.progressed.connect<&TransferRecorder::progressed> (this);
    }

    juce::String getClassName() const override { return "TransferRecorder"; }

    void finished() { ++reports; }
    void progressed (juce::int64 received, juce::int64 total) { lastProgress = { received, total }; }

    int reports = 0;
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
    EXPECT_EQ (target.getFullPathName(), GetParam().accepted ? getDownloads().getFullPathName() + "/" + name : juce::String());
    EXPECT_EQ (InstallerDownload::getTargetFile ({}, name), juce::File());
}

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
    EXPECT_EQ (InstallerDownload::getFileName (info), "setup.msi");

    info.fileName = "Zelk.deb";
    EXPECT_EQ (InstallerDownload::getFileName (info), "Zelk.deb");

    info.fileName = {};
    info.url = "https://example.com/files/";
    EXPECT_EQ (InstallerDownload::getFileName (info), "");
}

TEST (InstallerDownloadFiles, Sha256IsLowerCaseHexOrZerosWhenUnreadable)
{
    const auto file = TestEnvironment::getSandbox().getChildFile ("abc.txt");
    file.replaceWithText ("abc");
    EXPECT_EQ (InstallerDownload::getSha256Text (file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ (InstallerDownload::getSha256Text (file.getSiblingFile ("missing")), juce::String::repeatedString ("0", 64));
}

TEST (InstallerDownloadFiles, MoveCreatesDownloadsAndNumbersTakenNames)
{
    const auto downloads = getDownloads();
    downloads.deleteRecursively();

    const auto first = InstallerDownload::createTemporaryFile (".msi");
    first.replaceWithText ("first");
    EXPECT_EQ (InstallerDownload::moveToTarget (first, downloads.getChildFile ("setup.msi")), downloads.getChildFile ("setup.msi"));

    const auto second = InstallerDownload::createTemporaryFile (".msi");
    second.replaceWithText ("second");
    EXPECT_EQ (InstallerDownload::moveToTarget (second, downloads.getChildFile ("setup.msi")), downloads.getChildFile ("setup(2).msi"));

    EXPECT_EQ (downloads.getChildFile ("setup.msi").loadFileAsString(), "first");
    EXPECT_EQ (downloads.getChildFile ("setup(2).msi").loadFileAsString(), "second");
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    downloads.deleteRecursively();
}

TEST (InstallerDownloadFiles, FailedMoveLeavesNothingAtTheTarget)
{
    // A file where the Downloads folder should be: the folder cannot be made.
    const auto downloads = getDownloads();
    downloads.deleteRecursively();
    downloads.replaceWithText ("not a folder");

    const auto file = InstallerDownload::createTemporaryFile (".deb");
    file.replaceWithText ("installer");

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
    server.setCase ("stalled", juce::JSON::parse (juce::String (R"({"stall": ")") + GetParam() + R"("})"));

    const auto target = InstallerDownload::createTemporaryFile (".deb");
    auto transfer = std::make_unique<InstallerDownload::Transfer> (getFileUrl (server, "stalled", "setup.deb"), target, "00", juce::File());

    TransferRecorder recorder (*transfer);
    transfer->startThread();

    ASSERT_TRUE (server.waitForRequests (1));
    TestEnvironment::runMessageLoopFor (300);
    EXPECT_EQ (recorder.reports, 0);
    EXPECT_TRUE (transfer->isThreadRunning());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    transfer.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);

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
    InstallerDownload::Transfer transfer (getFileUrl (server, "file", "setup.deb"), target, juce::SHA256 (body).toHexString(), juce::File());

    TransferRecorder recorder (transfer);
    transfer.startThread();

    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return recorder.reports == 1; }, 30000));
    EXPECT_EQ (transfer.getOutcome(), InstallerDownload::Transfer::Outcome::verified);
    EXPECT_EQ (target.loadFileAsString(), "installer bytes");
    EXPECT_EQ (recorder.lastProgress, std::make_pair ((juce::int64) body.getSize(), (juce::int64) body.getSize()));
    target.deleteFile();
}
