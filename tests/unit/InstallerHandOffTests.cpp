/*
 * Runs the update launcher against the real helper in a temporary system root, checks what it
 * reports about applications to close, and feeds the reported folder to InstanceListView. Each
 * hand-off test builds a TestInstallation, starts an UpdateInstallerLauncher on a dummy download,
 * and pumps the message loop through waitForResult until the result arrives. The last test drives
 * InstanceListView alone on a folder made by hand and checks its row texts and layout.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "HostProgram.h"
#include "InstallerTestSupport.h"
#include "TestEnvironment.h"
#include "Update/InstanceListView.h"
#include "Update/UpdateInstallerLauncher.h"

using InstallerTestHelpers::waitForResult;
using Status = UpdateInstallerLauncher::Result::Status;

// The hand-off with the real update helper in a temporary system root. Running as root,
// the helper starts its waiting instance without an elevation prompt; every test ends the
// waiting instance it caused (the installation's destructor does).
namespace
{
juce::File makeInstaller()
{
    // The content is not a package; none of these tests expects it to be installed.
    const auto file = TestEnvironment::getSandbox().getChildFile ("tmp/ZelkDownload.deb");
    file.replaceWithText ("not a package");
    return file;
}

juce::File getInstalledLibrary (const TestInstallation& installation)
{
    return installation.getPluginBundle().getChildFile ("Contents/x86_64-linux/Zelk.so");
}
} // namespace

TEST (InstallerHandOff, NoHostRunningAsksToCloseWithAnEmptyList)
{
    // Skipped unless the tests run with effective user id 0.
    if (! InstallerTestHelpers::helperElevatesWithoutPrompt())
        GTEST_SKIP() << "the helper starts its waiting instance without a prompt only as root";

    TestInstallation installation;

    UpdateInstallerLauncher launcher (makeInstaller(), "signature");
    const auto result = waitForResult (launcher);

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, Status::applicationsToClose);
    EXPECT_TRUE (result->instancesFolder.isDirectory());
    // With no host running, the folder exists but holds no entries, and a list built from it takes
    // no height.
    EXPECT_TRUE (InstallerTestHelpers::listNames (result->instancesFolder).isEmpty());

    InstanceListView list;
    list.setFolder (result->instancesFolder);
    EXPECT_EQ (list.getPreferredHeight(), 0);
}

TEST (InstallerHandOff, HostWithThePluginLoadedIsListed)
{
    if (! InstallerTestHelpers::helperElevatesWithoutPrompt())
        GTEST_SKIP() << "the helper starts its waiting instance without a prompt only as root";

    TestInstallation installation;
    TestProcess host (HostProgram::getHostProgram(),
                      { HostProgram::getHostProgram().getFullPathName(), "idle", installation.getPluginBundle().getFullPathName(),
                        "--seconds", "120" });
    // Waits up to 60 seconds until the idle host has the installed library mapped, so the launcher
    // starts only after the plug-in is in use.
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return host.hasMapped (getInstalledLibrary (installation)); }, 60000));

    UpdateInstallerLauncher launcher (makeInstaller(), "signature");
    const auto result = waitForResult (launcher);

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, Status::applicationsToClose);
    // Joining with | would show any second entry, so this checks that there is exactly one.
    EXPECT_EQ (InstallerTestHelpers::listNames (result->instancesFolder).joinIntoString ("|"), "ZelkHost.lnk");

    // The helper waits for the host with administrator rights.
    EXPECT_EQ (InstallerTestHelpers::findWaitingHelpers().size(), 1u);

    InstanceListView list;
    list.setSize (200, 100);
    list.setFolder (result->instancesFolder);
    ASSERT_EQ (list.rows.size(), 1u);
    EXPECT_EQ (list.rows[0].second->getText(), "ZelkHost");
}

TEST (InstallerHandOff, InstallLocationOnlyInThe32BitViewIsCanceledByTheHelper)
{
    TestInstallation installation;
    auto& registry = installation.getRegistry();
    // Clearing drops the 64-bit VStNativeType and InstallLocation values the installation wrote,
    // so only the 32-bit location is left.
    registry.clear();
    registry.set ("InstallLocation", "32", installation.getInstallFolder().getFullPathName());

    // The launcher finds the helper there; the helper reads the 64-bit view and finds no
    // installation.
    UpdateInstallerLauncher launcher (makeInstaller(), "signature");
    const auto result = waitForResult (launcher);

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, Status::canceled);
    EXPECT_EQ (result->instancesFolder, juce::File());
}

//==============================================================================
TEST (InstanceListView, RowsFollowTheFolderEntries)
{
    const auto folder = TestEnvironment::getSandbox().getChildFile ("instances");
    folder.createDirectory();
    // Three kinds of entry, a symbolic link, an empty file whose name holds a second dot, and a
    // directory, and each becomes a row.
    juce::File ("/bin/sh").createSymbolicLink (folder.getChildFile ("Host One.lnk"), true);
    folder.getChildFile ("a.b.lnk").create();
    folder.getChildFile ("Sub folder").createDirectory();

    InstanceListView list;
    list.setSize (200, 300);
    list.setFolder (folder);

    juce::StringArray names;

    for (const auto& row : list.rows)
        names.add (row.second->getText());

    // The sort ignores case, so a.b comes first; a case-sensitive order would put it after the
    // capitalised names.
    names.sort (true);
    // Only the last extension is dropped: a.b.lnk shows as a.b, and the directory keeps its whole
    // name.
    EXPECT_EQ (names.joinIntoString ("|"), "a.b|Host One|Sub folder");
    // Three rows of 24 px plus two gaps of 3 px: 72 + 6 = 78.
    EXPECT_EQ (list.getPreferredHeight(), 3 * 24 + 2 * 3);

    // Every row is 24 px high, with 3 px between rows, whatever the list's own height.
    list.resized();
    std::vector<int> tops;

    for (const auto& row : list.rows)
    {
        // The icon is a 24 by 24 square at the left, and the label starts 3 px after it at x = 27
        // and fills the rest of the 200 px width: 200 - 27 = 173.
        EXPECT_EQ (row.first->getBounds(), juce::Rectangle<int> (0, row.first->getY(), 24, 24));
        EXPECT_EQ (row.second->getBounds(), juce::Rectangle<int> (27, row.first->getY(), 173, 24));
        tops.push_back (row.first->getY());
    }

    // Each top is the previous one plus 24 + 3.
    EXPECT_EQ (tops, (std::vector<int> { 0, 27, 54 }));

    InstanceListView empty;
    // A missing folder, and then an empty File, both leave the list without rows.
    empty.setFolder (folder.getChildFile ("missing"));
    empty.setFolder ({});
    EXPECT_EQ (empty.getPreferredHeight(), 0);
}
