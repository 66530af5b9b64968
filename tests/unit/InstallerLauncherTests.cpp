/*
 * Tests UpdateInstallerLauncher with stub helpers written as shell scripts. The tests cover how
 * the registry picks the helper's location, how the helper's exit status becomes a result, which
 * arguments and private copy of the download the helper gets, and how failures and shutdown end.
 * Most tests build a TestInstallation without the real helper, put a script in its place, and wait
 * for the launcher's finished result through the message loop. Runner::getNumRunning follows the
 * background runner after the launcher is gone, and the failure tests compare the number of
 * hand-off copies before and after.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "InstallerTestSupport.h"
#include "Platform/Files/TemporaryFolder.h"
#include "TestEnvironment.h"
#include "Update/UpdateInstallerLauncher.h"

#include <csignal>

using InstallerTestHelpers::waitForResult;
using Status = UpdateInstallerLauncher::Result::Status;

namespace
{
// Every call writes the same sandbox path, so it replaces the previous content.
juce::File makeInstaller (const juce::String& content = "package bytes")
{
    const auto file = TestEnvironment::getSandbox().getChildFile ("tmp/ZelkDownload.deb");
    file.replaceWithText (content);
    return file;
}

// The hand-off copies in the private folder; one that no helper got is removed again.
int countHandOffCopies()
{
    // The tests compare this count before and after a hand-off, so copies that were already
    // present do not matter.
    return TemporaryFolder::getUserFolder().getNumberOfChildFiles (juce::File::findFiles, "ZelkUpdate-*");
}

bool isProcessAlive (int id)
{
    // Signal 0 only checks that the process exists, and the id > 0 test keeps kill away from 0 and
    // negative ids, which address process groups.
    return id > 0 && ::kill (id, 0) == 0;
}
} // namespace

//==============================================================================
struct NativeTypeCase
{
    const char* name;
    const char* type;       // nullptr: no "VStNativeType" value
    const char* data;
    // The view, 32 or 64, under whose InstallLocation the helper path is expected.
    const char* expectedView;
};

class InstallLocationTest : public testing::TestWithParam<NativeTypeCase> {};

TEST_P (InstallLocationTest, NativeTypeChoosesTheViewOfTheInstallLocation)
{
    const auto& c = GetParam();
    TestRegistry registry;
    // The two views name different folders, so the resulting path shows which view was read.
    registry.set ("InstallLocation", "32", "/opt/view32").set ("InstallLocation", "64", "/opt/view64");

    if (c.type != nullptr)
        registry.set ("VStNativeType", "32", c.data, c.type);

    EXPECT_EQ (getInstallLocationFile ("ZelkUpdateHelper"), juce::File ("/opt/view" + juce::String (c.expectedView) + "/ZelkUpdateHelper"));
}

// A missing value, or exactly 32 as text or number, keeps the 32-bit view; 64, or 32 with a
// trailing space, selects the 64-bit view. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P (Registry, InstallLocationTest, testing::Values (
    NativeTypeCase { "Missing", nullptr, "", "32" },
    NativeTypeCase { "Text32", "REG_SZ", "32", "32" },
    NativeTypeCase { "Number32", "REG_DWORD", "32", "32" },
    NativeTypeCase { "Text64", "REG_SZ", "64", "64" },
    NativeTypeCase { "Text32WithSpace", "REG_SZ", "32 ", "64" },
    NativeTypeCase { "Number64", "REG_DWORD", "64", "64" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (InstallLocation, MissingOrRelativeLocationNamesNoFile)
{
    TestRegistry registry;
    EXPECT_EQ (getInstallLocationFile ("ZelkUpdateHelper"), juce::File());

    // A relative InstallLocation is refused just like a missing one.
    registry.set ("InstallLocation", "32", "opt/Zelk");
    EXPECT_EQ (getInstallLocationFile ("ZelkUpdateHelper"), juce::File());
}

//==============================================================================
struct ExitCase
{
    const char* name;
    const char* script;
    int expectedStatus;
    bool ignoreChildSignals = false;
};

class HelperExitTest : public testing::TestWithParam<ExitCase> {};

TEST_P (HelperExitTest, ExitStatusBecomesTheResult)
{
    const auto& c = GetParam();
    // Built without the real helper, so the case's script becomes the helper.
    TestInstallation installation (TestInstallation::Helper::none);
    installation.setHelperScript (c.script);

    // A host that has its children reaped for it: the helper's end cannot be read.
    const auto previous = ::signal (SIGCHLD, c.ignoreChildSignals ? SIG_IGN : SIG_DFL);

    UpdateInstallerLauncher launcher (makeInstaller(), "signature");
    const auto result = waitForResult (launcher);
    ::signal (SIGCHLD, previous);

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, c.expectedStatus);

    // Only a result that asks to close applications names a folder, the instances folder in the
    // user's temporary folder; every other status leaves it empty.
    const auto expectedFolder = c.expectedStatus == Status::applicationsToClose
                                    ? TemporaryFolder::getUserFolder().getChildFile ("ZelkInstances")
                                    : juce::File();
    EXPECT_EQ (result->instancesFolder, expectedFolder);
}

// Exit codes 1 and 2 ask to close applications, and 255, the 8-bit form of -1, means canceled.
// Exit codes 0 and 300, a helper killed by a signal, and a helper whose end cannot be read all
// fail. A megabyte written to each output stream must not keep the exit status from being read.
INSTANTIATE_TEST_SUITE_P (Stub, HelperExitTest, testing::Values (
    // 0 comes only from the helper's unknown-arguments path, never from a preparation.
    ExitCase { "Zero", "exit 0", Status::failed },
    ExitCase { "One", "exit 1", Status::applicationsToClose },
    ExitCase { "Two", "exit 2", Status::applicationsToClose },
    ExitCase { "MinusOne", "exit 255", Status::canceled },
    ExitCase { "WaitModeCode300", "exit 300", Status::failed },
    ExitCase { "KilledBySignal", "kill -KILL $$", Status::failed },
    ExitCase { "MegabyteOfOutput", "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; exit 2", Status::applicationsToClose },
    ExitCase { "ChildSignalsIgnored", "exit 2", Status::failed, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (InstallerLauncher, HelperGetsPrepareAndAPrivateCopyOfTheInstaller)
{
    TestInstallation installation (TestInstallation::Helper::none);
    const auto record = TestEnvironment::getSandbox().getChildFile ("arguments.txt");
    // The script writes each argument on its own line and then appends the content of the second
    // argument, so two arguments and a one-line download give three lines.
    installation.setHelperScript ("for a in \"$@\"; do echo \"$a\"; done > '" + record.getFullPathName() + "'\n"
                                  "cat \"$2\" >> '" + record.getFullPathName() + "'\nexit 2");

    const auto installer = makeInstaller ("the installer");
    UpdateInstallerLauncher launcher (installer, "signature");
    ASSERT_TRUE (waitForResult (launcher).has_value());

    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "/PREPARE");

    const juce::File copy (lines[1]);
    EXPECT_NE (copy, installer);
    EXPECT_EQ (copy.getParentDirectory(), TemporaryFolder::getUserFolder());
    // The copy gets six characters after the prefix and keeps the download's .deb extension.
    EXPECT_TRUE (copy.getFileName().matchesWildcard ("ZelkUpdate-??????.deb", false)) << copy.getFileName();
    EXPECT_EQ (copy.getFileExtension(), ".deb");
    EXPECT_EQ (lines[2], "the installer");
    // Copying leaves the original download in place.
    EXPECT_TRUE (installer.existsAsFile());
}

TEST (InstallerLauncher, FailedCopyEndsWithFailureThroughTheMessageLoop)
{
    TestInstallation installation (TestInstallation::Helper::none);
    const auto record = TestEnvironment::getSandbox().getChildFile ("started.txt");
    installation.setHelperScript ("touch '" + record.getFullPathName() + "'\nexit 2");
    CapturingLogger logger;
    const auto copiesBefore = countHandOffCopies();

    // The download does not exist, so the copy fails and no helper is started.
    UpdateInstallerLauncher launcher (TestEnvironment::getSandbox().getChildFile ("tmp/missing.deb"), "signature");

    // Connected after the constructor, as the card does: the result must still arrive.
    const auto result = waitForResult (launcher);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, Status::failed);
    EXPECT_TRUE (logger.getLines().contains ("__cdecl UpdateInstallerLauncher::UpdateInstallerLauncher(const class juce::File &,"
                                             "const class juce::String &): Couldn't copy downloaded file"));
    // The helper never ran, and no copy was left behind.
    EXPECT_FALSE (record.exists());
    EXPECT_EQ (countHandOffCopies(), copiesBefore);
}

TEST (InstallerLauncher, MissingHelperFails)
{
    TestInstallation installation (TestInstallation::Helper::none);
    CapturingLogger logger;
    const auto copiesBefore = countHandOffCopies();

    UpdateInstallerLauncher launcher (makeInstaller(), "signature");
    const auto result = waitForResult (launcher);

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, Status::failed);
    // The log holds this one line and nothing else.
    EXPECT_EQ (logger.getLines(), juce::StringArray ("Update helper not found!"));
    EXPECT_EQ (countHandOffCopies(), copiesBefore);
}

TEST (InstallerLauncher, HelperThatCannotStartFails)
{
    TestInstallation installation (TestInstallation::Helper::none);
    installation.setHelperScript ("exit 0");
    // The file is present but not executable, so starting it fails and the runner logs that.
    installation.getHelper().setExecutePermission (false);
    CapturingLogger logger;
    const auto copiesBefore = countHandOffCopies();

    UpdateInstallerLauncher launcher (makeInstaller(), "signature");
    const auto result = waitForResult (launcher);

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, Status::failed);
    EXPECT_EQ (logger.getLines(), juce::StringArray ("void __cdecl UpdateInstallerLauncher::Runner::run(void): Couldn't start installer process"));
    EXPECT_EQ (countHandOffCopies(), copiesBefore);
}

namespace
{
// A helper that records its process id and then waits until it is ended.
int startWaitingHelper (TestInstallation& installation, std::unique_ptr<UpdateInstallerLauncher>& launcher)
{
    // Runners of earlier hand-offs in this process have gone.
    TestEnvironment::runMessageLoopUntil ([] { return UpdateInstallerLauncher::Runner::getNumRunning() == 0; });

    const auto idFile = TestEnvironment::getSandbox().getChildFile ("helper.pid");
    // Deleted first so that an id left by an earlier call is not read.
    idFile.deleteFile();
    // exec replaces the shell with sleep under the same process id, so the recorded id belongs to
    // the process that keeps waiting.
    installation.setHelperScript ("echo $$ > '" + idFile.getFullPathName() + "'\nexec sleep 600");

    launcher = std::make_unique<UpdateInstallerLauncher> (makeInstaller(), "signature");
    // Pumps the message loop until the script has written its id.
    TestEnvironment::runMessageLoopUntil ([&] { return idFile.loadFileAsString().trim().isNotEmpty(); });
    return idFile.loadFileAsString().trim().getIntValue();
}
} // namespace

TEST (InstallerLauncher, DestroyedWhileTheHelperRunsLeavesTheRunnerToFinishAlone)
{
    TestInstallation installation (TestInstallation::Helper::none);
    std::unique_ptr<UpdateInstallerLauncher> launcher;
    const auto helper = startWaitingHelper (installation, launcher);
    ASSERT_TRUE (isProcessAlive (helper));

    // Returns without waiting for the helper, which goes on.
    launcher.reset();
    EXPECT_TRUE (isProcessAlive (helper));
    // One runner stays behind to wait for the helper after its launcher is gone.
    EXPECT_EQ (UpdateInstallerLauncher::Runner::getNumRunning(), 1);

    // Its result is dropped once it ends, and the runner goes.
    ::kill (helper, SIGTERM);
    // SIGTERM ends the sleep, and the loop runs until the runner count is back to 0.
    EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([] { return UpdateInstallerLauncher::Runner::getNumRunning() == 0; }));
}

// Runs in a process of its own: it shuts JUCE's singletons down as a host's last plug-in
// instance does, which no later test in the same process would survive.
TEST (InstallerLauncherDeathTest, ShutDownEndsTheHelperAndJoinsTheRunner)
{
    // The threadsafe style runs the death-test body in a newly started copy of the test binary,
    // not in a fork of this multi-threaded process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The child exits with 0 only if the helper was running before shutdown, and afterwards no
    // runner remains and the helper is gone. std::_Exit skips static destructors and atexit
    // handlers, so nothing runs after the checks.
    EXPECT_EXIT (
    {
        TestInstallation installation (TestInstallation::Helper::none);
        std::unique_ptr<UpdateInstallerLauncher> launcher;
        const auto helper = startWaitingHelper (installation, launcher);
        const auto wasRunning = isProcessAlive (helper);
        launcher.reset();

        juce::DeletedAtShutdown::deleteAll();

        const auto ended = UpdateInstallerLauncher::Runner::getNumRunning() == 0 && ! isProcessAlive (helper);
        std::_Exit (wasRunning && ended ? 0 : 1);
    }, testing::ExitedWithCode (0), "");
}
