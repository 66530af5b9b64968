/*
 * Fixtures and helpers shared by the installer tests. They provide a registry kept as an XML file
 * named by an environment variable, a temporary installation under a sandbox system root, spawned
 * host processes, and lookups of update-helper processes through /proc. TestInstallation builds
 * its root, registry values and plug-in bundle when constructed. On destruction it kills helpers
 * still in wait mode and waits for every helper of this test to end before deleting the root.
 * waitForResult connects to the launcher's finished signal and pumps the message loop until a
 * result arrives or the timeout passes.
 */
#include "InstallerTestSupport.h"

#include <juce_events/juce_events.h>

#include "HostProgram.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Process/ProcessSpawner.h"
#include "TestEnvironment.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZELK_UPDATE_HELPER_TEST_BUILD
 #error "ZELK_UPDATE_HELPER_TEST_BUILD must name the update helper built for the tests"
#endif

namespace
{
const juce::String registryKey ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelk\\");

juce::StringArray readArguments (pid_t id)
{
    juce::MemoryBlock content;
    // cmdline holds the arguments separated by NUL bytes; a process that is gone opens nothing and
    // yields an empty list.
    juce::FileInputStream stream (juce::File ("/proc/" + juce::String (id) + "/cmdline"));

    if (stream.openedOk())
        stream.readIntoMemoryBlock (content);

    juce::StringArray arguments;
    auto* start = static_cast<const char*> (content.getData());
    const auto* end = start + content.getSize();

    for (auto* text = start; text < end;)
    {
        // strnlen is bounded by the end of the data, so a last argument without a NUL cannot run
        // past it, and adding 1 steps over the NUL; for example, a NUL b NUL gives two arguments.
        const auto length = ::strnlen (text, (size_t) (end - text));
        arguments.add (juce::String::fromUTF8 (text, (int) length));
        text += length + 1;
    }

    return arguments;
}

juce::String getMountNamespace (const juce::String& process)
{
    char buffer[64] = {};
    // readlink does not terminate its text, so the returned length is used and one byte is kept
    // free; a failure or an empty link gives an empty String.
    const auto length = ::readlink (("/proc/" + process + "/ns/mnt").toRawUTF8(), buffer, sizeof (buffer) - 1);
    return length > 0 ? juce::String::fromUTF8 (buffer, (int) length) : juce::String();
}

// The package a helper of this test process was given lies in its sandbox or in the user's
// temporary folder, which for root is /tmp/zelk-0 of this process's own mount namespace.
bool isHelperOfThisTest (pid_t id)
{
    const auto arguments = readArguments (id);
    const auto temporary = TemporaryFolder::getUserFolder().getFullPathName();

    // Needs the program, its mode and the package path. An empty temporary path is excluded so
    // that a bare / prefix cannot match, and a package under the temporary folder counts only when
    // the helper shares this process's mount namespace.
    return arguments.size() >= 3
        && juce::File (arguments[0]).getFileName() == UpdateInstallerLauncher::helperFileName
        && (arguments[2].startsWith (TestEnvironment::getSandbox().getFullPathName())
            || (temporary.isNotEmpty() && arguments[2].startsWith (temporary + "/")
                && getMountNamespace (juce::String (id)) == getMountNamespace ("self")));
}

std::vector<pid_t> findHelpers (bool waitingOnly)
{
    std::vector<pid_t> found;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false, "*"))
    {
        const auto name = entry.getFileName();

        if (! name.containsOnly ("0123456789"))
            continue;

        const auto id = (pid_t) name.getIntValue();

        // Wait-mode helpers are those whose first argument after the program is /WAIT.
        if (isHelperOfThisTest (id) && (! waitingOnly || readArguments (id)[1] == "/WAIT"))
        {
            // A zombie has ended already.
            const auto stat = juce::File ("/proc/" + name + "/stat").loadFileAsString();
            // The state letter follows the last closing parenthesis, because the process name
            // before it may itself contain parentheses or spaces.
            const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart();

            if (! state.startsWithChar ('Z'))
                found.push_back (id);
        }
    }

    return found;
}
} // namespace

//==============================================================================
TestRegistry::TestRegistry()
    : file (TestEnvironment::getSandbox().getChildFile ("Registry.xml"))
{
    ::setenv ("ZELK_REGISTRY_FILE", file.getFullPathName().toRawUTF8(), 1);
    // The environment variable points the code under test at this file, and writing at once makes
    // an empty registry exist before any value is set.
    write();
}

TestRegistry& TestRegistry::set (const juce::String& valueName, const juce::String& view, const juce::String& data,
                                 const juce::String& type)
{
    // Each call appends a VALUE element, so setting the same name twice leaves two entries. The
    // file is rewritten after every change, and the fixture is returned for chaining.
    auto* value = registry.createNewChildElement ("VALUE");
    value->setAttribute ("path", registryKey + valueName);
    value->setAttribute ("view", view);
    value->setAttribute ("type", type);
    value->setAttribute ("data", data);
    write();
    return *this;
}

void TestRegistry::clear()
{
    registry.deleteAllChildElements();
    write();
}

void TestRegistry::write()
{
    registry.writeTo (file);
}

//==============================================================================
TestInstallation::TestInstallation (Helper helper)
    : root (TestEnvironment::getSandbox().getChildFile ("root")),
      installFolder (root.getChildFile ("opt/Zelk")),
      vst3Folder (root.getChildFile ("usr/lib/vst3"))
{
    installFolder.createDirectory();
    vst3Folder.createDirectory();
    ::setenv ("ZELK_TEST_SYSROOT", root.getFullPathName().toRawUTF8(), 1);

    if (helper == Helper::real)
    {
        // The real helper is copied from the build named at compile time and made executable;
        // Helper::none leaves its place empty for a script.
        juce::File (ZELK_UPDATE_HELPER_TEST_BUILD).copyFileTo (getHelper());
        getHelper().setExecutePermission (true);
    }

    // As an installation has it: with its modes, so that the web view's program stays one
    // (JUCE's copy of a file gives it the default mode).
    HostProgram::run ({ "/bin/cp", "-a", HostProgram::getPluginBundle().getFullPathName(), getPluginBundle().getFullPathName() });

    // The plug-in is a 64-bit one: the launcher reads the 64-bit view, as the helper does.
    registry.set ("VStNativeType", "32", "64")
            .set ("InstallLocation", "64", installFolder.getFullPathName())
            .set ("Vst3InstallLocation", "32", vst3Folder.getFullPathName());
}

TestInstallation::~TestInstallation()
{
    // Waiting helpers are killed first, then every helper of this test gets up to 20 seconds to
    // end, and only after that are the variable and the root removed.
    InstallerTestHelpers::endWaitingHelpers();
    InstallerTestHelpers::waitForHelpersToEnd (20000);
    ::unsetenv ("ZELK_TEST_SYSROOT");
    root.deleteRecursively();
}

void TestInstallation::setHelperScript (const juce::String& body)
{
    const auto helper = getHelper();
    // Written with a shebang and LF line endings so that /bin/sh runs it.
    helper.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    helper.setExecutePermission (true);
}

void TestInstallation::createPackageDatabase()
{
    // A minimal dpkg database under the root: the updates and info folders and an empty status
    // file.
    const auto database = root.getChildFile ("var/lib/dpkg");
    database.getChildFile ("updates").createDirectory();
    database.getChildFile ("info").createDirectory();
    database.getChildFile ("status").create();
}

//==============================================================================
TestProcess::TestProcess (const juce::File& program, const juce::StringArray& arguments)
    : id (ProcessSpawner::start (program, arguments, {}))
{
}

TestProcess::~TestProcess()
{
    end();
}

bool TestProcess::hasMapped (const juce::File& file) const
{
    // True once the file's path appears in the process's memory maps; a failed spawn never
    // matches.
    return id > 0
        && juce::File ("/proc/" + juce::String (id) + "/maps").loadFileAsString().contains (file.getFullPathName());
}

void TestProcess::end()
{
    if (id <= 0)
        return;

    ::kill (id, SIGKILL);
    // Waiting reaps the killed process so that it does not stay a zombie.
    ProcessSpawner::waitForExit (id);
    // With id at -1, later calls, such as the destructor's, return at once.
    id = -1;
}

//==============================================================================
namespace InstallerTestHelpers
{
bool helperElevatesWithoutPrompt()
{
    return ::geteuid() == 0;
}

std::optional<UpdateInstallerLauncher::Result> waitForResult (UpdateInstallerLauncher& launcher, int timeoutMilliseconds)
{
    struct Receiver : public Object
    {
        juce::String getClassName() const override { return "Receiver"; }
        void take (const UpdateInstallerLauncher::Result& r) { result = r; }
        std::optional<UpdateInstallerLauncher::Result> result;
    };

    Receiver receiver;
    launcher.finished.connect<&Receiver::take> (&receiver);
    // Returns an empty optional if no result arrives before the timeout.
    TestEnvironment::runMessageLoopUntil ([&] { return receiver.result.has_value(); }, timeoutMilliseconds);
    return receiver.result;
}

std::vector<pid_t> findWaitingHelpers()
{
    return findHelpers (true);
}

void endWaitingHelpers()
{
    for (const auto id : findWaitingHelpers())
        ::kill (id, SIGKILL);
}

bool waitForHelpersToEnd (int timeoutMilliseconds)
{
    // Counts every helper of this test, not only waiting ones, and zombies count as ended.
    return TestEnvironment::runMessageLoopUntil ([] { return findHelpers (false).empty(); }, timeoutMilliseconds);
}

juce::File makePackage (const juce::File& folder, const juce::String& installedPath, const juce::String& content)
{
    const auto tree = folder.getNonexistentChildFile ("package", {}, false);
    tree.getChildFile ("DEBIAN").createDirectory();
    tree.getChildFile ("DEBIAN/control").replaceWithText ("Package: zelk-test-update\nVersion: 1.0.1\nArchitecture: all\n"
                                                          "Maintainer: Zelk Tests <tests@example.com>\nDescription: update test\n");

    // Leading slashes are trimmed so that the installed path lands inside the tree.
    const auto installed = tree.getChildFile (installedPath.trimCharactersAtStart ("/"));
    installed.getParentDirectory().createDirectory();
    installed.replaceWithText (content);

    const auto package = folder.getChildFile ("zelk-update.deb");
    juce::ChildProcess build;

    if (! build.start (juce::StringArray { "dpkg-deb", "--root-owner-group", "--build", tree.getFullPathName(), package.getFullPathName() }))
        return {};

    // Reading all of the output waits for dpkg-deb to finish before its exit code is read.
    build.readAllProcessOutput();
    tree.deleteRecursively();
    return build.getExitCode() == 0 ? package : juce::File();
}

juce::StringArray listNames (const juce::File& folder)
{
    juce::StringArray names;

    // Takes only the folder's own entries, files and directories alike, and the sort ignores case.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());

    names.sort (true);
    return names;
}
} // namespace InstallerTestHelpers
