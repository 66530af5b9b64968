#include "HelperSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Another local user against the helper: the user (uid 65534) keeps TMPDIR in a folder that
// everybody may write to, as /tmp is; the attacker (uid 65533) prepares the scene before the
// helper runs, already in the state a race would have reached at its worst moment.
namespace
{
constexpr uid_t user = 65534;
constexpr uid_t attacker = 65533;

enum class Flow
{
    prepareAsUser,  // "/PREPARE" as the user: no polkit agent, so nothing is installed
    prepareAsRoot,  // "/PREPARE" as root: it waits for nothing and installs the user's package
    logAsUser,      // the helper as the user, no mode: only its log
    twoWaits        // two "/WAIT" at once, each for its own program; the first ends first
};

struct AttackCase
{
    const char* name;
    uid_t attackerUid;
    const char* script;             // run with SHARED, VICTIM_USER, VICTIM_ROOT, SECOND set
    Flow flow;
    bool logsInOwnFolder;           // the instance wrote its log in its own folder
    juce::StringArray installed;    // the installed content after each installation
};

std::ostream& operator<< (std::ostream& stream, const AttackCase& testCase)
{
    return stream << testCase.name;
}

struct stat getStatus (const juce::File& file)
{
    struct stat info {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info;
}

// Every entry below the folder, links not followed: its owner, kind and mode, and its
// target or a hash of its content.
juce::StringArray describeTree (const juce::File& folder, const juce::File& excluded)
{
    juce::StringArray lines;

    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        if (entry == excluded || entry.isAChildOf (excluded))
            continue;

        const auto info = getStatus (entry);
        auto line = entry.getRelativePathFrom (folder) + " " + juce::String ((int) info.st_uid) + " " + juce::String::toHexString ((int) info.st_mode);

        if (S_ISLNK (info.st_mode))
            line << " -> " << entry.getLinkedTarget().getFullPathName();
        else if (S_ISREG (info.st_mode))
            line << " " << juce::String::toHexString (entry.loadFileAsString().hashCode64());

        lines.add (line);
    }

    lines.sort (false);
    return lines;
}

class HelperAttack : public testing::TestWithParam<AttackCase>
{
protected:
    void SetUp() override
    {
        if (! HelperSandbox::runsAsRoot())
            GTEST_SKIP() << "the user and the attacker are two other uids, which needs root";

        Descendants::adoptOrphans();

        // The user's TMPDIR is shared like /tmp.
        ASSERT_EQ (::chmod (getShared().getFullPathName().toRawUTF8(), 01777), 0);

        // The user's own files, in a private folder of theirs, and root's.
        ASSERT_TRUE (getVictimOfUser().getChildFile ("ZelkInstances/kept.txt").create());
        ASSERT_TRUE (getVictimOfUser().getChildFile ("ZelkInstances/kept.txt").replaceWithText ("the user's"));
        ASSERT_TRUE (getVictimOfUser().getChildFile ("precious.txt").replaceWithText ("the user's"));
        ASSERT_EQ (::system (("chown -R 65534:65534 '" + getVictimOfUser().getFullPathName() + "' && chmod 700 '"
                              + getVictimOfUser().getFullPathName() + "'").toRawUTF8()), 0);
        ASSERT_TRUE (getVictimOfRoot().createDirectory());
        ASSERT_TRUE (getVictimOfRoot().getChildFile ("precious.txt").replaceWithText ("root's"));

        const auto packages = sandbox.getRoot().getChildFile ("packages");
        packages.createDirectory();
        firstPackage = buildPackage (packages, "first", "the first package");
        secondPackage = buildPackage (packages, "second", "the second package");
        ASSERT_TRUE (firstPackage.existsAsFile() && secondPackage.existsAsFile());

        sandbox.registerInstallation (sandbox.getRoot().getChildFile ("Install Folder"));
    }

    juce::File getShared() const           { return sandbox.getTmpdir(); }
    juce::File getVictimOfUser() const     { return sandbox.getRoot().getChildFile ("home of the user"); }
    juce::File getVictimOfRoot() const     { return sandbox.getRoot().getChildFile ("files of root"); }
    juce::File getInstanceFolder() const   { return sandbox.getUserTemporaryFolder (GetParam().flow == Flow::prepareAsRoot || GetParam().flow == Flow::twoWaits ? 0 : user); }

    juce::File getLogFile() const
    {
        return GetParam().flow == Flow::prepareAsRoot || GetParam().flow == Flow::twoWaits
                   ? sandbox.getHelperFolder().getChildFile ("ZelkUpdateLog.txt")
                   : getInstanceFolder().getChildFile ("ZelkUpdateLog.txt");
    }

    void attack() const
    {
        if (juce::String (GetParam().script).isEmpty())
            return;

        ProcessSpawner::Options options;
        options.environment = juce::StringArray { "PATH=/usr/bin:/bin",
                                                  "SHARED=" + getShared().getFullPathName(),
                                                  "VICTIM_USER=" + getVictimOfUser().getFullPathName(),
                                                  "VICTIM_ROOT=" + getVictimOfRoot().getFullPathName() };
        const auto uid = juce::String ((int) GetParam().attackerUid);
        const auto child = ProcessSpawner::start (juce::File ("/usr/bin/setpriv"),
                                                  { "setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups", "/bin/sh", "-e", "-c", GetParam().script },
                                                  options);
        ASSERT_TRUE (child > 0 && ProcessSpawner::waitForExit (child).exitedWith (0));
    }

    juce::String getInstalled() const
    {
        const auto file = getInstalledContentFile (sandbox);
        return file.existsAsFile() ? file.loadFileAsString() : juce::String ("<nothing>");
    }

    juce::StringArray runFlow()
    {
        const juce::StringArray asUser { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
        juce::StringArray installed;

        switch (GetParam().flow)
        {
            case Flow::prepareAsUser:
                EXPECT_TRUE (sandbox.runHelper ({ "/PREPARE", firstPackage.getFullPathName() }, asUser).exitedWith (255));
                break;

            case Flow::logAsUser:
                EXPECT_TRUE (sandbox.runHelper ({}, asUser).exitedWith (0));
                break;

            case Flow::prepareAsRoot:
                EXPECT_TRUE (sandbox.runHelper ({ "/PREPARE", firstPackage.getFullPathName() }).exitedWith (2));
                Descendants::waitForAll();
                installed.add (getInstalled());
                break;

            case Flow::twoWaits:
            {
                // A program to wait for, each: the first ends first.
                LoaderProcess firstBlocker (getLibraryLoader(), {});
                LoaderProcess secondBlocker (getLibraryLoader(), {});
                EXPECT_TRUE (firstBlocker.isReady() && secondBlocker.isReady());

                const auto second = getShared().getChildFile ("second.deb");
                const auto firstWait = sandbox.startHelper ({ "/WAIT", firstPackage.getFullPathName(), juce::String (firstBlocker.getProcessId()) });
                const auto secondWait = sandbox.startHelper ({ "/WAIT", (second.exists() ? second : secondPackage).getFullPathName(),
                                                               juce::String (secondBlocker.getProcessId()) });

                // Both have made their copies once they wait.
                const auto deadline = juce::Time::getMillisecondCounter() + 30000;

                const auto countWaiting = [this]
                {
                    const auto lines = sandbox.readHelperLines();
                    return std::count (lines.begin(), lines.end(), juce::String ("DelayedExecution::start"));
                };

                while (countWaiting() < 2 && juce::Time::getMillisecondCounter() < deadline)
                    juce::Thread::sleep (20);

                EXPECT_EQ (countWaiting(), 2);

                firstBlocker.stop();
                EXPECT_TRUE (ProcessSpawner::waitForExit (firstWait).exitedWith (44));
                EXPECT_EQ (Descendants::waitForNext().exitCode, 0);
                installed.add (getInstalled());

                secondBlocker.stop();
                EXPECT_TRUE (ProcessSpawner::waitForExit (secondWait).exitedWith (44));
                Descendants::waitForAll();
                installed.add (getInstalled());
                break;
            }
        }

        return installed;
    }

    HelperSandbox sandbox;
    juce::File firstPackage, secondPackage;
};

TEST_P (HelperAttack, ChangesNothingOutsideTheInstancesFolderAndInstallsTheRightPackage)
{
    attack();

    // The instance's folder is its own unless the attacker had taken its name.
    const auto folder = getInstanceFolder();
    const auto status = getStatus (folder);
    const auto taken = status.st_mode != 0 && ! (S_ISDIR (status.st_mode) && status.st_uid == (folder.getFileName() == "zelk-0" ? 0 : user));
    const auto excluded = taken ? juce::File() : folder;

    // Besides the instance's folder only the package database, the root folder and the
    // installed file may change.
    const auto describeOutside = [&]
    {
        juce::StringArray lines;

        for (const auto& line : describeTree (sandbox.getRoot(), excluded))
            if (! line.startsWith ("var/") && ! line.startsWith ("opt"))
                lines.add (line);

        return lines;
    };

    const auto before = describeOutside();
    ASSERT_GT (before.size(), 0);

    const auto installed = runFlow();
    EXPECT_EQ (describeOutside().joinIntoString ("\n"), before.joinIntoString ("\n"));

    EXPECT_EQ (installed.joinIntoString (" | "), GetParam().installed.joinIntoString (" | "));

    const auto logged = HelperSandbox::readHelperLines (getLogFile());
    EXPECT_EQ (findLineStartingWith (logged, "Started with: ").isNotEmpty(), GetParam().logsInOwnFolder) << logged.joinIntoString ("\n");

    // Nothing is left in the root folder of the packages it was given.
    EXPECT_EQ (sandbox.getHelperFolder().findChildFiles (juce::File::findFiles, false, "ZelkUpdatePackage*").size(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Table, HelperAttack,
    testing::Values (
        // The folder the helper emptied once lay right in TMPDIR: a link there is not its.
        AttackCase { "linkInTheSharedInstancesFolder", attacker,
                     "mkdir \"$SHARED/ZelkInstances\"; ln -s \"$VICTIM_USER/ZelkInstances\" \"$SHARED/ZelkInstances/sub\"",
                     Flow::prepareAsUser, true, {} },
        AttackCase { "userFolderNameTakenByTheAttacker", attacker,
                     "mkdir -m 777 \"$SHARED/zelk-65534\" \"$SHARED/zelk-65534/ZelkInstances\"; ln -s \"$VICTIM_USER/ZelkInstances\" \"$SHARED/zelk-65534/ZelkInstances/sub\"",
                     Flow::prepareAsUser, false, {} },
        AttackCase { "userFolderNameTakenByALinkToTheUsersOwnFolder", attacker,
                     "ln -s \"$VICTIM_USER\" \"$SHARED/zelk-65534\"",
                     Flow::prepareAsUser, false, {} },
        // Root's own folder, as a swap inside it would leave it: links where folders were,
        // folders in folders and a FIFO. Emptied without following any of them.
        AttackCase { "linksInPlaceOfSubfoldersWhileRootEmptiesTheFolder", 0,
                     "i=/tmp/zelk-0/ZelkInstances; mkdir -p \"$i/deep/er/still\"; echo x > \"$i/deep/er/still/file\";"
                     " ln -s \"$VICTIM_ROOT\" \"$i/sub\"; ln -s \"$VICTIM_ROOT/precious.txt\" \"$i/file\"; ln -s \"$VICTIM_USER\" \"$i/deep/user\"; mkfifo \"$i/fifo\"",
                     Flow::prepareAsRoot, true, { "the first package" } },
        AttackCase { "twoUpdatesWaitingAtOnce", 0, "", Flow::twoWaits, true, { "the first package", "the second package" } },
        AttackCase { "secondWaitGivenAFifo", attacker, "mkfifo \"$SHARED/second.deb\"", Flow::twoWaits, true, { "the first package", "the first package" } },
        AttackCase { "logLinkInTheSharedFolder", attacker,
                     "ln -s \"$VICTIM_USER/precious.txt\" \"$SHARED/ZelkUpdateLog.txt\"",
                     Flow::logAsUser, true, {} },
        AttackCase { "logLinkInTheInstancesOwnFolder", 0,
                     "mkdir -m 700 \"$SHARED/zelk-65534\"; ln -s \"$VICTIM_USER/precious.txt\" \"$SHARED/zelk-65534/ZelkUpdateLog.txt\"; chown -hR 65534:65534 \"$SHARED/zelk-65534\"",
                     Flow::logAsUser, false, {} },
        AttackCase { "logFileOfAnotherUserInTheInstancesOwnFolder", 0,
                     "mkdir -m 700 \"$SHARED/zelk-65534\"; : > \"$SHARED/zelk-65534/ZelkUpdateLog.txt\"; chown 65534:65534 \"$SHARED/zelk-65534\"; chown 65533 \"$SHARED/zelk-65534/ZelkUpdateLog.txt\"",
                     Flow::logAsUser, false, {} }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace

namespace
{
// The root instance started through pkexec for the user, given a path to the user's package
// that the attacker may have redirected: through a folder others may write to, a folder of
// theirs or a file of theirs. Root takes the package only where nobody but the user who
// asked and root can have chosen what the path leads to.
struct PackagePathCase
{
    const char* name;
    const char* scene;          // run as root; userFolder makes a private folder of the user's with their package
    const char* attack;         // then run as the attacker
    const char* package;        // the path given to "/WAIT", below the shared folder
    const char* askingUser;     // PKEXEC_UID, or nullptr when the instance is started without it
    const char* refusedPath;    // below the shared folder ("" for the folder itself), or nullptr when taken
    const char* reason;
    const char* installed;
};

std::ostream& operator<< (std::ostream& stream, const PackagePathCase& testCase)
{
    return stream << testCase.name;
}

class HelperWaitPackagePath : public testing::TestWithParam<PackagePathCase>
{
protected:
    void SetUp() override
    {
        if (! HelperSandbox::runsAsRoot())
            GTEST_SKIP() << "the user and the attacker are two other uids, which needs root";

        Descendants::adoptOrphans();

        const auto packages = sandbox.getRoot().getChildFile ("packages");
        packages.createDirectory();
        usersPackage = buildPackage (packages, "users", "the user's package");
        attackersPackage = buildPackage (packages, "attackers", "the attacker's package");
        ASSERT_TRUE (usersPackage.existsAsFile() && attackersPackage.existsAsFile());
    }

    juce::File getShared() const    { return sandbox.getTmpdir(); }

    void runScript (uid_t uid, const juce::String& script) const
    {
        if (script.isEmpty())
            return;

        ProcessSpawner::Options options;
        options.environment = juce::StringArray { "PATH=/usr/bin:/bin",
                                                  "SHARED=" + getShared().getFullPathName(),
                                                  "USERS=" + usersPackage.getFullPathName(),
                                                  "ATTACKERS=" + attackersPackage.getFullPathName() };
        const auto id = juce::String ((int) uid);
        const auto child = ProcessSpawner::start (juce::File ("/usr/bin/setpriv"),
                                                  { "setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "/bin/sh", "-e", "-c", script },
                                                  options);
        ASSERT_TRUE (child > 0 && ProcessSpawner::waitForExit (child).exitedWith (0)) << script;
    }

    HelperSandbox sandbox;
    juce::File usersPackage, attackersPackage;
};

TEST_P (HelperWaitPackagePath, TakesOnlyWhatNobodyButTheUserAndRootCanHaveChosen)
{
    const juce::String userFolder = "userFolder() { mkdir -m 700 \"$1\"; cp \"$USERS\" \"$1/zelk update.deb\"; chown -R 65534:65534 \"$1\"; }; ";
    runScript (0, userFolder + GetParam().scene);
    runScript (attacker, GetParam().attack);

    juce::StringArray prefix;

    if (GetParam().askingUser != nullptr)
        prefix = { "/usr/bin/env", "PKEXEC_UID=" + juce::String (GetParam().askingUser) };

    const auto package = getShared().getFullPathName() + "/" + GetParam().package;
    EXPECT_TRUE (sandbox.runHelper ({ "/WAIT", package }, prefix).exitedWith (44));
    Descendants::waitForAll();

    const auto installed = getInstalledContentFile (sandbox);
    EXPECT_EQ (installed.existsAsFile() ? installed.loadFileAsString() : juce::String ("<nothing>"), juce::String (GetParam().installed));

    const auto lines = sandbox.readHelperLines();
    const auto refusal = findLineStartingWith (lines, "Package not taken: ");

    if (GetParam().refusedPath == nullptr)
    {
        EXPECT_TRUE (refusal.isEmpty()) << refusal;
    }
    else
    {
        const auto refused = juce::String (GetParam().refusedPath).isEmpty() ? getShared().getFullPathName()
                                                                             : getShared().getFullPathName() + "/" + GetParam().refusedPath;
        EXPECT_EQ (refusal, "Package not taken: " + refused.quoted() + " " + GetParam().reason) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines.contains ("Installer file doesn't exist"));
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, HelperWaitPackagePath,
    testing::Values (
        PackagePathCase { "usersPackageBelowAStickyFolderOfRoot",
                          "chmod 1777 \"$SHARED\"; userFolder \"$SHARED/zelk-65534\"", "",
                          "zelk-65534/zelk update.deb", "65534", nullptr, "", "the user's package" },
        PackagePathCase { "usersPackageWithoutAnAskingUser",
                          "chmod 1777 \"$SHARED\"; userFolder \"$SHARED/zelk-65534\"", "",
                          "zelk-65534/zelk update.deb", nullptr, "zelk-65534",
                          "belongs to uid 65534, not to root or the user who asked (uid 0)", "<nothing>" },
        PackagePathCase { "folderSwappedInASharedFolderWithoutTheStickyBit",
                          "chmod 777 \"$SHARED\"; userFolder \"$SHARED/zelk-65534\"",
                          "mv \"$SHARED/zelk-65534\" \"$SHARED/gone\"; mkdir -m 700 \"$SHARED/zelk-65534\"; cp \"$ATTACKERS\" \"$SHARED/zelk-65534/zelk update.deb\"",
                          "zelk-65534/zelk update.deb", "65534", "",
                          "is writable by others and is not a sticky folder of root", "<nothing>" },
        PackagePathCase { "folderSwappedInAStickyFolderOfTheAttacker",
                          "chmod 1777 \"$SHARED\"; mkdir -m 1777 \"$SHARED/shared by the attacker\"; chown 65533:65533 \"$SHARED/shared by the attacker\";"
                          " userFolder \"$SHARED/shared by the attacker/zelk-65534\"",
                          "cd \"$SHARED/shared by the attacker\"; mv zelk-65534 gone; mkdir -m 700 zelk-65534; cp \"$ATTACKERS\" \"zelk-65534/zelk update.deb\"",
                          "shared by the attacker/zelk-65534/zelk update.deb", "65534", "shared by the attacker",
                          "belongs to uid 65533, not to root or the user who asked (uid 65534)", "<nothing>" },
        PackagePathCase { "packageOfAnotherUser",
                          "chmod 1777 \"$SHARED\"", "cp \"$ATTACKERS\" \"$SHARED/zelk update.deb\"",
                          "zelk update.deb", "65534", "zelk update.deb",
                          "belongs to uid 65533, not to root or the user who asked (uid 65534)", "<nothing>" },
        PackagePathCase { "folderOnThePathWritableByOthers",
                          "chmod 1777 \"$SHARED\"; userFolder \"$SHARED/zelk-65534\"; chmod 777 \"$SHARED/zelk-65534\"",
                          "cd \"$SHARED/zelk-65534\"; mv \"zelk update.deb\" gone.deb; cp \"$ATTACKERS\" \"zelk update.deb\"",
                          "zelk-65534/zelk update.deb", "65534", "zelk-65534",
                          "is writable by others and is not a sticky folder of root", "<nothing>" },
        // A link is not followed, not even one of the user's.
        PackagePathCase { "linkOfTheUserOnThePath",
                          "chmod 1777 \"$SHARED\"; userFolder \"$SHARED/zelk-65534\"; ln -s zelk-65534 \"$SHARED/link\"; chown -h 65534:65534 \"$SHARED/link\"", "",
                          "link/zelk update.deb", "65534", "link", "is a symbolic link", "<nothing>" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
