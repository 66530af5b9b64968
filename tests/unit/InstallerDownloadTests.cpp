#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestEnvironment.h"
#include "Update/InstallerDownload.h"
#include "UpdateTestSupport.h"

#include <atomic>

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

// Receives a transfer's calls on JUCE's download thread.
struct TransferListener : public juce::URL::DownloadTaskListener
{
    void finished (juce::URL::DownloadTask*, bool success) override
    {
        succeeded = success;
        done = true;
    }

    std::atomic<bool> done { false }, succeeded { false };
};
} // namespace

struct FileNameCase
{
    const char* name;
    const char* fileName;
    bool accepted;
};

class FileNameTest : public testing::TestWithParam<FileNameCase> {};

TEST_P (FileNameTest, OnlyABareFileNameIsAccepted)
{
    EXPECT_EQ (InstallerDownload::isAcceptableFileName (juce::String::fromUTF8 (GetParam().fileName)), GetParam().accepted);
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
    FileNameCase { "Accented", "Zelk-\xc3\xa9t\xc3\xa9.deb", true }),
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

TEST (InstallerDownloadTransfer, StalledServerDoesNotHoldTheMessageThread)
{
    auto server = std::make_unique<UpdateTestServer>();
    ASSERT_TRUE (server->isRunning());
    server->setCase ("stalled", juce::JSON::parse (R"({"stall": "head"})"));

    TransferListener listener;
    auto relay = std::make_shared<InstallerDownload::Relay> (listener);
    const auto target = InstallerDownload::createTemporaryFile (".deb");

    std::atomic<int> calls { 0 };
    std::unique_ptr<juce::URL::DownloadTask> task;

    InstallerDownload::startTransfer (getFileUrl (*server, "stalled", "setup.deb"), target, relay,
                                      [&] (std::unique_ptr<juce::URL::DownloadTask> started) { ++calls; task = std::move (started); });

    // The request has reached the server and waits for its answer, while the message
    // loop goes on.
    ASSERT_TRUE (server->waitForRequests (1));
    TestEnvironment::runMessageLoopFor (200);
    EXPECT_EQ (calls.load(), 0);
    EXPECT_EQ (InstallerDownload::getNumStarting(), 1);

    // The server goes away without a reply: JUCE's transfer ends without a status, and the
    // task reaches the message thread.
    server.reset();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return calls.load() == 1 && listener.done.load(); }, 30000));
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->statusCode(), 0);
    EXPECT_FALSE (listener.succeeded.load());
    EXPECT_EQ (InstallerDownload::getNumStarting(), 0);
    task.reset();
    target.deleteFile();
}

TEST (InstallerDownloadTransfer, DetachedRelayPassesNothingOn)
{
    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    server.setCase ("file", juce::JSON::parse ("{}"), UpdateTestHelpers::toBlock ("installer bytes"));

    TransferListener listener;
    auto relay = std::make_shared<InstallerDownload::Relay> (listener);
    relay->detach();

    const auto target = InstallerDownload::createTemporaryFile (".deb");
    std::unique_ptr<juce::URL::DownloadTask> task;

    InstallerDownload::startTransfer (getFileUrl (server, "file", "setup.deb"), target, relay,
                                      [&] (std::unique_ptr<juce::URL::DownloadTask> started) { task = std::move (started); });

    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return task != nullptr && task->isFinished(); }, 30000));
    EXPECT_FALSE (listener.done.load());
    EXPECT_EQ (target.loadFileAsString(), "installer bytes");
    task.reset();
    target.deleteFile();
}

