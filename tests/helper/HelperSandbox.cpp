/*
 * Builds the throwaway system root that the helper's test build runs in, and the tools the tests
 * use around it. The constructor lays out a dpkg database and folders under a mkdtemp folder in
 * /tmp. getEnvironment points the helper there, and startHelper/runHelper spawn it in a new
 * session. The log readers then split its log at "\r\n". Descendants lets the test process reap
 * detached instances, LoaderProcess starts a program that reports readiness with one byte, and
 * buildPackage runs dpkg-deb.
 */
#include "HelperSandbox.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
void makeFolder (const juce::File& folder, int mode)
{
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), (mode_t) mode);
}

// Splits only at "\r\n", so a lone "\n" stays inside a line, and a final "\r\n" adds no empty
// line. For example, "a\r\n\r\nb" gives "a", "", "b".
juce::StringArray splitAtLineEnds (const juce::String& text)
{
    juce::StringArray lines;
    auto rest = text;

    for (;;)
    {
        const auto end = rest.indexOf ("\r\n");

        if (end < 0)
            break;

        lines.add (rest.substring (0, end));
        rest = rest.substring (end + 2);
    }

    if (rest.isNotEmpty())
        lines.add (rest);

    return lines;
}

// The text after the last ")" skips the command name, which may hold spaces. That leaves state,
// ppid, pgrp, session, so fields[3] is the session. An unreadable file gives no fields and so -1.
pid_t readSession (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
    return fields.size() > 3 ? fields[3].getIntValue() : -1;
}
} // namespace

HelperSandbox::HelperSandbox()
{
    // mkdtemp fills in the XXXXXX in place. Failing that, the test process aborts, since there is
    // no sandbox path.
    char pattern[] = "/tmp/zelk-helper-test-XXXXXX";

    if (::mkdtemp (pattern) == nullptr)
        std::abort();

    root = juce::File (pattern);
    // mkdtemp creates the folder as 0700. Mode 0755 lets the user nobody traverse it.
    makeFolder (root, 0755);

    for (const auto* path : { "var", "var/lib", "var/lib/dpkg", "var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log", "etc", "etc/Zelk" })
        makeFolder (root.getChildFile (path), 0755);

    // An empty status file starts the sandbox's dpkg database with no packages.
    root.getChildFile ("var/lib/dpkg/status").create();
    // The TMPDIR folder stays private (0700) until a test hands it over with chown.
    makeFolder (getTmpdir(), 0700);
}

HelperSandbox::~HelperSandbox()
{
    // Root's /tmp/zelk-0 lies outside root, so its entries are deleted one by one while the folder
    // itself stays.
    root.deleteRecursively();

    if (runsAsRoot())
        for (const auto& entry : getUserTemporaryFolder (0).findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            entry.deleteRecursively();
}

juce::File HelperSandbox::getUserTemporaryFolder (uid_t user) const
{
    // Only uid 0 ignores TMPDIR. For example, uid 65534 gives "<root>/user tmp/zelk-65534".
    return user == 0 ? juce::File ("/tmp/zelk-0") : getTmpdir().getChildFile ("zelk-" + juce::String ((int) user));
}

juce::File HelperSandbox::getLogFile() const
{
    // As root the log lies in var/lib/zelk-helper under the sandbox root, otherwise in the user's
    // zelk-<uid> folder.
    return (runsAsRoot() ? getHelperFolder() : getUserTemporaryFolder()).getChildFile ("ZelkUpdateLog.txt");
}

bool HelperSandbox::makeLogFolder() const
{
    const auto folder = getLogFile().getParentDirectory();
    // The folder may already exist. The result is true only once chmod has also set 0700.
    return folder.createDirectory() && ::chmod (folder.getFullPathName().toRawUTF8(), 0700) == 0;
}

juce::StringArray HelperSandbox::readLogLines() const
{
    return readLogLines (getLogFile());
}

juce::StringArray HelperSandbox::readHelperLines() const
{
    return readHelperLines (getLogFile());
}

juce::StringArray HelperSandbox::readLogLines (const juce::File& logFile)
{
    return splitAtLineEnds (logFile.loadFileAsString());
}

juce::StringArray HelperSandbox::readHelperLines (const juce::File& logFile)
{
    juce::StringArray lines;

    // Drops the file logger's banner lines: the blank line, the "*****" rule, the program name and
    // "Log started:". A helper line equal to one of these is dropped too.
    for (const auto& line : readLogLines (logFile))
        if (line.isNotEmpty() && ! line.startsWith ("*****") && line != "ZelkUpdateHelper" && ! line.startsWith ("Log started: "))
            lines.add (line);

    return lines;
}

void HelperSandbox::registerInstallation (const juce::File& folder) const
{
    juce::XmlElement registry ("REGISTRY");

    const auto addValue = [&] (const juce::String& name, const juce::String& view, const juce::String& data)
    {
        auto* value = registry.createNewChildElement ("VALUE");
        value->setAttribute ("path", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelk\\" + name);
        value->setAttribute ("view", view);
        value->setAttribute ("type", "REG_SZ");
        value->setAttribute ("data", data);
    };

    // Both values name the same folder: the install location in the 64 view, the VST3 location in
    // the 32 view.
    addValue ("InstallLocation", "64", folder.getFullPathName());
    addValue ("Vst3InstallLocation", "32", folder.getFullPathName());

    // Mode 0644 after writing lets instances running as other users, such as nobody, read the
    // file.
    registry.writeTo (getRegistryFile());
    ::chmod (getRegistryFile().getFullPathName().toRawUTF8(), 0644);
}

juce::StringArray HelperSandbox::getEnvironment() const
{
    return { "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
             "TMPDIR=" + getTmpdir().getFullPathName(),
             "ZELK_TEST_SYSROOT=" + root.getFullPathName(),
             "ZELK_REGISTRY_FILE=" + getRegistryFile().getFullPathName() };
}

pid_t HelperSandbox::startHelper (const juce::StringArray& arguments, const juce::StringArray& prefix) const
{
    ProcessSpawner::Options options;
    // A session of its own sets the helper apart from the test's session, which
    // Descendants::waitForNext can tell by the session id.
    options.newSession = true;
    options.environment = getEnvironment();

    // argv[0] is the file started. A prefix such as bash or setpriv therefore runs first and is
    // handed the helper path as an argument.
    auto argv = prefix;
    argv.add (getHelperProgram().getFullPathName());
    argv.addArray (arguments);

    return ProcessSpawner::start (juce::File (argv[0]), argv, options);
}

ProcessSpawner::ExitStatus HelperSandbox::runHelper (const juce::StringArray& arguments, const juce::StringArray& prefix) const
{
    const auto child = startHelper (arguments, prefix);
    // A failed start gives a default ExitStatus instead of a wait.
    return child > 0 ? ProcessSpawner::waitForExit (child) : ProcessSpawner::ExitStatus();
}

juce::File HelperSandbox::getHelperProgram()
{
    return juce::File (ZELK_UPDATE_HELPER);
}

bool HelperSandbox::runsAsRoot()
{
    return ::geteuid() == 0;
}

// As a child subreaper, the test process receives the orphaned descendants, such as the helper's
// detached instances, so waitForNext can see them.
void Descendants::adoptOrphans()
{
    ::prctl (PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

Descendants::Ended Descendants::waitForNext()
{
    siginfo_t info {};

    // Looked at before it is reaped: a zombie still shows its session.
    if (::waitid (P_ALL, 0, &info, WEXITED | WNOWAIT) != 0)
        return {};

    // The pid is reaped only now, through waitForExit. An end other than a normal exit gives
    // exitCode -1, and a failing waitid (no child left) gives pid -1.
    Ended ended;
    ended.pid = info.si_pid;
    ended.session = readSession (ended.pid);

    const auto status = ProcessSpawner::waitForExit (ended.pid);
    ended.exitCode = status.kind == ProcessSpawner::ExitStatus::Kind::exited ? status.code : -1;
    return ended;
}

void Descendants::waitForAll()
{
    // Ends on the pid -1 that waitForNext returns once no child is left.
    while (waitForNext().pid > 0)
    {
    }
}

LoaderProcess::LoaderProcess (const juce::File& program, const juce::String& library)
{
    // fromChild carries the one ready byte. toChild only signals its closing. O_CLOEXEC keeps
    // these ends out of programs started later.
    int toChild[2], fromChild[2];

    if (::pipe2 (toChild, O_CLOEXEC) != 0 || ::pipe2 (fromChild, O_CLOEXEC) != 0)
        return;

    ProcessSpawner::Options options;
    options.inputDescriptor = toChild[0];
    options.outputDescriptor = fromChild[1];

    // The library path is the program's one argument. The test passes an empty String when no
    // library should be loaded.
    processId = ProcessSpawner::start (program, { program.getFullPathName(), library }, options);

    ::close (toChild[0]);
    ::close (fromChild[1]);
    // The parent keeps only the write end of toChild. stop closes it to end the program.
    input = toChild[1];

    char byte = 0;
    // The read blocks until the program writes its byte or its output closes. The second case
    // gives 0, so ready stays false.
    ready = processId > 0 && ::read (fromChild[0], &byte, 1) == 1;
    ::close (fromChild[0]);
}

LoaderProcess::~LoaderProcess()
{
    stop();
}

// Closing input gives the program end of file, and then waitForExit reaps it. Resetting both
// fields makes a later call, such as the destructor's after stop, do nothing.
void LoaderProcess::stop()
{
    if (input >= 0)
        ::close (input);

    input = -1;

    if (processId > 0)
        ProcessSpawner::waitForExit (processId);

    processId = -1;
}

juce::File getLibraryLoader()
{
    return juce::File (ZELK_LIBRARY_LOADER);
}

juce::File buildPackage (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    const auto tree = folder.getChildFile (name + "-tree");
    tree.getChildFile ("DEBIAN").createDirectory();
    tree.getChildFile ("DEBIAN/control").replaceWithText ("Package: zelk-test-package\n"
                                                          "Version: 1.0\n"
                                                          "Architecture: all\n"
                                                          "Maintainer: Zelk tests <tests@vantorel.example>\n"
                                                          "Description: test package of the update helper\n");
    tree.getChildFile ("opt/zelk-test").createDirectory();
    tree.getChildFile ("opt/zelk-test/content.txt").replaceWithText (text);

    const auto package = folder.getChildFile (name + ".deb");
    // --root-owner-group makes the packaged files root's, whoever builds them.
    const auto child = ProcessSpawner::start (juce::File ("/usr/bin/dpkg-deb"),
                                              { "dpkg-deb", "--build", "--root-owner-group",
                                                tree.getFullPathName(), package.getFullPathName() },
                                              {});
    const auto built = child > 0 && ProcessSpawner::waitForExit (child).exitedWith (0);
    tree.deleteRecursively();
    // The tree is removed either way. A failed build returns an empty File.
    return built ? package : juce::File();
}

juce::File getInstalledContentFile (const HelperSandbox& sandbox)
{
    return sandbox.getRoot().getChildFile ("opt/zelk-test/content.txt");
}

juce::String findLineStartingWith (const juce::StringArray& lines, const juce::String& start)
{
    // Returns the first matching line, or an empty String when none matches.
    for (const auto& line : lines)
        if (line.startsWith (start))
            return line;

    return {};
}
