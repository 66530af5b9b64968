#include "HelperSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
// An installation folder whose path has a space, with a copy of the built plug-in library
// in its VST3 bundle and a host stand-in named like a Windows program.
struct FakeInstallation
{
    explicit FakeInstallation (const HelperSandbox& sandbox, const juce::String& hostName = "Dummy Host.x64")
        : folder (sandbox.getRoot().getChildFile ("Install Folder"))
    {
        struct utsname names {};
        ::uname (&names);

        library = folder.getChildFile ("Zelk.vst3/Contents/" + juce::String (names.machine) + "-linux/Zelk.so");
        library.getParentDirectory().createDirectory();
        juce::File (ZELK_VST3_BINARY).copyFileTo (library);

        // Not getChildFile: it would take a name starting with "~" as a home folder.
        host = juce::File (folder.getFullPathName() + "/" + hostName);
        getLibraryLoader().copyFileTo (host);
        ::chmod (host.getFullPathName().toRawUTF8(), 0755);

        sandbox.registerInstallation (folder);
    }

    juce::File folder, library, host;
};

juce::StringArray getWaitedForIds (const juce::StringArray& lines)
{
    juce::StringArray ids;

    for (const auto& line : lines)
        if (line.startsWith ("Will wait for pid: "))
            ids.add (line.fromFirstOccurrenceOf (": ", false, false));

    return ids;
}

struct ScanCase
{
    const char* name;
    int programs;
    bool loadsLibrary;
    const char* hostName;
    const char* linkName;
};

std::ostream& operator<< (std::ostream& stream, const ScanCase& testCase)
{
    return stream << testCase.name;
}

class HelperPrepare : public testing::TestWithParam<ScanCase>
{
};

// Run as root, "/PREPARE" starts "/WAIT" directly; the hand-shake gives 2, and "/WAIT"
// waits for the programs found until they end, then hands over to "/PERFORM".
TEST_P (HelperPrepare, FindsTheProgramsThatHaveThePlugInLoaded)
{
    if (! HelperSandbox::runsAsRoot())
        GTEST_SKIP() << "the elevated instance starts without a prompt only as root";

    Descendants::adoptOrphans();
    const HelperSandbox sandbox;
    const FakeInstallation installation (sandbox, GetParam().hostName);

    std::vector<std::unique_ptr<LoaderProcess>> programs;
    juce::StringArray programIds;

    for (int i = 0; i < GetParam().programs; ++i)
    {
        programs.push_back (std::make_unique<LoaderProcess> (installation.host, GetParam().loadsLibrary ? installation.library.getFullPathName() : juce::String()));
        ASSERT_TRUE (programs.back()->isReady());
        programIds.add (juce::String (programs.back()->getProcessId()));
    }

    // An earlier run's list is replaced.
    sandbox.getInstancesFolder().getChildFile ("Old Host.lnk").create();

    const auto package = sandbox.getTmpdir().getChildFile ("zelk update.deb").getFullPathName();
    const auto status = sandbox.runHelper ({ "/PREPARE", package });
    EXPECT_TRUE (status.exitedWith (2)) << "code " << status.code;

    auto lines = sandbox.readHelperLines();
    const auto waitedFor = getWaitedForIds (lines);
    auto expectedIds = GetParam().loadsLibrary ? programIds : juce::StringArray();
    auto sortedWaitedFor = waitedFor;
    sortedWaitedFor.sortNatural();
    expectedIds.sortNatural();
    EXPECT_EQ (sortedWaitedFor, expectedIds);

    const auto helper = HelperSandbox::getHelperProgram().getFullPathName();
    EXPECT_TRUE (lines.contains ("Interactive"));
    EXPECT_TRUE (lines.contains ("Priv escal " + helper));
    EXPECT_TRUE (lines.contains ("Privileged process started"));
    EXPECT_TRUE (lines.contains ("Done spawning"));

    // Nothing is linked beside the folder or beside the temporary folder.
    for (const auto& folder : { sandbox.getUserTemporaryFolder(), sandbox.getRoot() })
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.lnk").size(), 0) << folder.getFullPathName();

    // One link per program file, whatever the number of its processes.
    const auto links = sandbox.getInstancesFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ (links.size(), GetParam().loadsLibrary ? 1 : 0);

    if (GetParam().loadsLibrary)
    {
        EXPECT_EQ (links[0].getFileName(), GetParam().linkName);
        EXPECT_TRUE (links[0].isSymbolicLink());
        EXPECT_EQ (links[0].getLinkedTarget(), installation.host);
    }

    programs.clear();
    Descendants::waitForAll();

    // The elevated instance (it has ended now, with its log lines written) got the path as
    // one argument and the ids in the scan's order.
    lines = sandbox.readHelperLines();
    EXPECT_EQ (findLineStartingWith (lines, "Started with: (" + juce::String (3 + waitedFor.size()) + ") " + helper + " /WAIT"),
               ("Started with: (" + juce::String (3 + waitedFor.size()) + ") " + helper + " /WAIT " + package + " " + waitedFor.joinIntoString (" ")).trimEnd());
    EXPECT_TRUE (lines.contains ("DelayedExecution::performInstallation"));
    EXPECT_TRUE (lines.contains ("Installer file doesn't exist"));
}

INSTANTIATE_TEST_SUITE_P (
    Table, HelperPrepare,
    testing::Values (ScanCase { "programWithThePlugIn", 1, true, "Dummy Host.x64", "Dummy Host.lnk" },
                     ScanCase { "programWithoutThePlugIn", 1, false, "Dummy Host.x64", "" },
                     ScanCase { "twoInstancesOfOneProgram", 2, true, "Dummy Host.x64", "Dummy Host.lnk" },
                     // Names that read as a path step ("." or "..") or as a home folder
                     // ("~") when taken as a path: the link still lies in the folder.
                     ScanCase { "programNamedWithTwoDots", 1, true, "..Host", ".lnk" },
                     ScanCase { "programNamedWithThreeDots", 1, true, "...Host", "..lnk" },
                     ScanCase { "programNamedWithTilde", 1, true, "~Host.x64", "~Host.lnk" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// As "nobody", in a session of its own and with no polkit agent: a program of root's is
// not readable, so it is passed over, and pkexec refuses the elevation.
TEST (HelperPrepareAsNobody, PassesOverRootsProgramsAndReportsTheRefusedElevation)
{
    if (! HelperSandbox::runsAsRoot())
        GTEST_SKIP() << "changing to the user nobody needs root";

    // Without pkexec the start itself would fail and give the same lines: it must be pkexec
    // that refuses here.
    ASSERT_TRUE (juce::File ("/usr/bin/pkexec").existsAsFile());

    const HelperSandbox sandbox;
    const FakeInstallation installation (sandbox);

    const auto userFolder = sandbox.getTmpdir().getFullPathName();
    ASSERT_EQ (::system (("chown nobody:nogroup '" + userFolder + "'").toRawUTF8()), 0);

    const LoaderProcess rootProgram (installation.host, installation.library.getFullPathName());
    ASSERT_TRUE (rootProgram.isReady());

    const auto package = sandbox.getTmpdir().getChildFile ("zelk update.deb").getFullPathName();
    const auto status = sandbox.runHelper ({ "/PREPARE", package },
                                           { "/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups" });
    EXPECT_TRUE (status.exitedWith (255)) << "code " << status.code;

    const auto helper = HelperSandbox::getHelperProgram().getFullPathName();
    const auto nobody = (uid_t) 65534;
    const auto helperLines = HelperSandbox::readHelperLines (sandbox.getUserTemporaryFolder (nobody).getChildFile ("ZelkUpdateLog.txt"));

    EXPECT_EQ (helperLines.joinIntoString ("\n"),
               "Started with: (3) " + helper + " /PREPARE " + package + "\n"
               "Interactive\n"
               "Priv escal " + helper + "\n"
               "User decline privilege escalation\n"
               "Done spawning");

    EXPECT_TRUE (sandbox.getInstancesFolder (nobody).isDirectory());
    EXPECT_EQ (sandbox.getInstancesFolder (nobody).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
} // namespace
