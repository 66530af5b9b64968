#include "HelperSandbox.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
pid_t startSleep (const char* seconds)
{
    return ProcessSpawner::start (juce::File ("/bin/sleep"), { "sleep", seconds }, {});
}

bool hasNoChildLeft()
{
    int status = 0;
    return ::waitpid (-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

int getMode (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

class HelperWait : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! HelperSandbox::runsAsRoot())
            GTEST_SKIP() << "the waiting instance runs as root";

        Descendants::adoptOrphans();
    }

    juce::File getCopiedHelper() const      { return sandbox.getHelperFolder().getChildFile ("ZelkUpdateHelper"); }

    // The package that the installing instance was given: the waiting instance's own copy.
    juce::File getPerformedPackage() const
    {
        const auto start = "Started with: (3) " + getCopiedHelper().getFullPathName() + " /PERFORM ";
        const auto line = findLineStartingWith (sandbox.readHelperLines(), start);
        return line.isEmpty() ? juce::File() : juce::File (line.fromFirstOccurrenceOf (start, false, false));
    }

    bool isOwnCopy (const juce::File& package) const
    {
        return package.getParentDirectory() == sandbox.getHelperFolder()
            && package.getFileName().matchesWildcard ("ZelkUpdatePackage-??????.deb", false);
    }
    juce::File getUserPackage() const       { return sandbox.getTmpdir().getChildFile ("zelk update.deb"); }

    HelperSandbox sandbox;
};

TEST_F (HelperWait, HandsOverAfterTheLastProcessHasEnded)
{
    const auto shortOne = startSleep ("0.2");
    const auto longOneStarted = juce::Time::getMillisecondCounterHiRes();
    const auto longOne = startSleep ("1.2");
    ASSERT_GT (shortOne, 0);
    ASSERT_GT (longOne, 0);

    // Arguments that read as 0 are skipped; "<id>abc" reads as the id.
    const auto waiting = sandbox.startHelper ({ "/WAIT", getUserPackage().getFullPathName(),
                                                juce::String (shortOne), "abc", "0", juce::String (longOne) + "abc" });
    ASSERT_GT (waiting, 0);

    // The short one stays a zombie (not reaped) during the wait: it has exited all the same.
    ProcessSpawner::waitForExit (longOne);

    // _exit (300) arrives as its low 8 bits.
    EXPECT_TRUE (ProcessSpawner::waitForExit (waiting).exitedWith (44));

    // The helper sees the end on one of its polls and hands over half a second after that.
    // Timed from the earliest moment the long one could have ended, so that a busy machine
    // only makes the time longer; the upper bound only tells a hand-off from a hang.
    const auto handedOver = juce::Time::getMillisecondCounterHiRes() - (longOneStarted + 1200.0);
    EXPECT_GE (handedOver, 450.0);
    EXPECT_LT (handedOver, (double) TestEnvironment::generousTimeoutMilliseconds);

    ProcessSpawner::waitForExit (shortOne);

    // The installing instance: in its own session, started from the copy with the copied
    // package (here missing, as the user's package was).
    const auto performing = Descendants::waitForNext();
    ASSERT_GT (performing.pid, 0);
    EXPECT_EQ (performing.session, performing.pid);
    EXPECT_EQ (performing.exitCode, 255);

    const auto lines = sandbox.readHelperLines();
    EXPECT_TRUE (isOwnCopy (getPerformedPackage())) << getPerformedPackage().getFullPathName();
    EXPECT_TRUE (lines.contains ("Installer file doesn't exist"));
    EXPECT_LT (lines.indexOf ("DelayedExecution::start"), lines.indexOf ("DelayedExecution::performInstallation"));
    EXPECT_LT (lines.indexOf ("DelayedExecution::performInstallation"), lines.indexOf ("DelayedExecution::start ... done"));

    EXPECT_EQ (getMode (sandbox.getHelperFolder()), 0700);
    EXPECT_EQ (getMode (getCopiedHelper()), 0700);
    EXPECT_TRUE (getCopiedHelper().existsAsFile());
    EXPECT_EQ (getCopiedHelper().getSize(), HelperSandbox::getHelperProgram().getSize());
}

TEST_F (HelperWait, AFolderInTheCopysPlaceStartsNothing)
{
    ASSERT_TRUE (sandbox.makeLogFolder());
    ASSERT_TRUE (getCopiedHelper().getChildFile ("kept").create());

    EXPECT_TRUE (sandbox.runHelper ({ "/WAIT", getUserPackage().getFullPathName() }).exitedWith (44));

    const auto lines = sandbox.readHelperLines();
    EXPECT_TRUE (lines.contains ("DelayedExecution::performInstallation"));
    EXPECT_TRUE (lines.contains ("Failed to copy executable"));
    EXPECT_FALSE (lines.contains ("DelayedExecution::start"));
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("/PERFORM"));
    EXPECT_TRUE (hasNoChildLeft());
}

// The user's package is copied before the wait: swapping it afterwards changes nothing.
TEST_F (HelperWait, InstallsThePackageAsItWasBeforeTheWait)
{
    const auto folder = sandbox.getRoot().getChildFile ("packages");
    folder.createDirectory();
    ASSERT_TRUE (buildPackage (folder, "original", "original content").moveFileTo (getUserPackage()));
    const auto swapped = buildPackage (folder, "swapped", "swapped content");
    ASSERT_TRUE (swapped.existsAsFile());

    LoaderProcess blocker (getLibraryLoader(), {});
    ASSERT_TRUE (blocker.isReady());

    const auto waiting = sandbox.startHelper ({ "/WAIT", getUserPackage().getFullPathName(), juce::String (blocker.getProcessId()) });
    ASSERT_GT (waiting, 0);

    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (! sandbox.readHelperLines().contains ("DelayedExecution::start") && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);

    ASSERT_TRUE (sandbox.readHelperLines().contains ("DelayedExecution::start"));
    ASSERT_TRUE (swapped.copyFileTo (getUserPackage()));

    blocker.stop();
    EXPECT_TRUE (ProcessSpawner::waitForExit (waiting).exitedWith (44));

    const auto performing = Descendants::waitForNext();
    EXPECT_EQ (performing.exitCode, 0);

    const auto lines = sandbox.readHelperLines();
    EXPECT_TRUE (findLineStartingWith (lines, "Installation completed in ").isNotEmpty());
    EXPECT_EQ (getInstalledContentFile (sandbox).loadFileAsString(), "original content");

    // The installing instance removed the copy it was given.
    EXPECT_TRUE (isOwnCopy (getPerformedPackage())) << getPerformedPackage().getFullPathName();
    EXPECT_FALSE (getPerformedPackage().exists());
}

struct RefusedSourceCase
{
    const char* name;
    std::function<void (const juce::File& place, const juce::File& realPackage)> make;
};

std::ostream& operator<< (std::ostream& stream, const RefusedSourceCase& testCase)
{
    return stream << testCase.name;
}

class HelperWaitRefusedSource : public HelperWait,
                                public testing::WithParamInterface<RefusedSourceCase>
{
};

// Only a regular file is copied; an earlier copy neither stands in for a refused one nor is
// touched by it.
TEST_P (HelperWaitRefusedSource, LeavesNoPackageToInstall)
{
    const auto folder = sandbox.getRoot().getChildFile ("packages");
    folder.createDirectory();
    const auto realPackage = buildPackage (folder, "real", "real content");
    ASSERT_TRUE (realPackage.existsAsFile());

    ASSERT_TRUE (sandbox.makeLogFolder());
    const auto earlierCopy = sandbox.getHelperFolder().getChildFile ("ZelkUpdatePackage-Earlie.deb");
    ASSERT_TRUE (realPackage.copyFileTo (earlierCopy));

    GetParam().make (getUserPackage(), realPackage);

    EXPECT_TRUE (sandbox.runHelper ({ "/WAIT", getUserPackage().getFullPathName() }).exitedWith (44));
    EXPECT_EQ (Descendants::waitForNext().exitCode, 255);

    const auto lines = sandbox.readHelperLines();
    EXPECT_TRUE (lines.contains ("Installer file doesn't exist"));
    EXPECT_FALSE (lines.contains ("Running installer..."));
    EXPECT_TRUE (isOwnCopy (getPerformedPackage())) << getPerformedPackage().getFullPathName();
    EXPECT_FALSE (getPerformedPackage().exists());
    EXPECT_EQ (earlierCopy.loadFileAsString(), realPackage.loadFileAsString());
    EXPECT_FALSE (getInstalledContentFile (sandbox).exists());
}

INSTANTIATE_TEST_SUITE_P (
    Table, HelperWaitRefusedSource,
    testing::Values (
        RefusedSourceCase { "fifo", [] (const juce::File& place, const juce::File&)
                            { ASSERT_EQ (::mkfifo (place.getFullPathName().toRawUTF8(), 0600), 0); } },
        RefusedSourceCase { "symbolicLink", [] (const juce::File& place, const juce::File& realPackage)
                            { ASSERT_TRUE (realPackage.createSymbolicLink (place, true)); } },
        RefusedSourceCase { "folder", [] (const juce::File& place, const juce::File&)
                            { ASSERT_TRUE (place.createDirectory()); } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
