/*
 * Tests two platform pieces: ProcessSpawner, which starts a child with only the environment it is
 * given, puts /dev/null on its standard streams and reports exit codes, signals and failed starts;
 * and TemporaryFolder, which picks the per-user folder from TMPDIR and vets a private folder.
 * runShell is the shared way to run a script and wait for it. ScopedVariable swaps TMPDIR for one
 * table row at a time. The PrivateFolder table prepares each kind of path and states whether
 * makePrivateFolder must accept it.
 */
#include "HelperSandbox.h"
#include "Platform/Process/ProcessSpawner.h"
#include "Platform/Files/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs the script through "/bin/sh -c". When the start fails (child not above 0), it returns a
// default-constructed status instead of waiting on an invalid pid.
ProcessSpawner::ExitStatus runShell (const juce::String& script, const ProcessSpawner::Options& options = {})
{
    const auto child = ProcessSpawner::start (juce::File ("/bin/sh"), { "sh", "-c", script }, options);
    return child > 0 ? ProcessSpawner::waitForExit (child) : ProcessSpawner::ExitStatus();
}

// Restores an environment variable when the test ends.
struct ScopedVariable
{
    // The old value is copied into a std::string because the pointer from getenv may not stay
    // valid once setenv changes the same variable. A null value unsets the variable instead of
    // setting it.
    ScopedVariable (const char* nameToUse, const char* value) : name (nameToUse)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    // Restores the saved value, or unsets the variable when it was absent. The optional keeps a
    // variable that was set but empty apart from one that was unset.
    ~ScopedVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name;
    std::optional<std::string> previous;
};

TEST (ProcessSpawner, GivesTheChildOnlyWhatItIsGiven)
{
    // A descriptor the parent leaves open across exec must not reach the child.
    const auto inherited = ::open ("/dev/zero", O_RDONLY);
    // At least 3, so the check cannot hit a standard stream. It is opened without O_CLOEXEC, so
    // only the spawner can keep it from the child.
    ASSERT_GE (inherited, 3);

    ProcessSpawner::Options options;
    options.environment = juce::StringArray { "PATH=/usr/bin:/bin", "ZELK_ONLY=yes" };

    // All checks run in one shell. An empty HOME shows the parent's environment was not merged in,
    // and the last check fails if the descriptor is still open in the child.
    const auto status = runShell ("[ \"$ZELK_ONLY\" = yes ] && [ -z \"$HOME\" ]"
                                  " && [ \"$(readlink /proc/$$/fd/0)\" = /dev/null ]"
                                  " && [ \"$(readlink /proc/$$/fd/1)\" = /dev/null ]"
                                  " && [ \"$(readlink /proc/$$/fd/2)\" = /dev/null ]"
                                  " && [ ! -e /proc/$$/fd/" + juce::String (inherited) + " ]",
                                  options);
    ::close (inherited);

    EXPECT_TRUE (status.exitedWith (0)) << "code " << status.code;
}

TEST (ProcessSpawner, ReportsExitCodesSignalsAndFailures)
{
    EXPECT_TRUE (runShell ("exit 255").exitedWith (255));

    // The shell signals itself, so the status is "signalled" and the code is the signal number,
    // not an exit code.
    const auto killed = runShell ("kill -TERM $$");
    EXPECT_EQ (killed.kind, ProcessSpawner::ExitStatus::Kind::signalled);
    EXPECT_EQ (killed.code, SIGTERM);

    EXPECT_EQ (ProcessSpawner::start (juce::File ("/nonexistent/program"), { "program" }, {}), -1);

    // A child that is already reaped cannot be waited for.
    const auto child = ProcessSpawner::start (juce::File ("/bin/true"), { "true" }, {});
    ASSERT_TRUE (ProcessSpawner::waitForExit (child).exitedWith (0));
    // The first wait reaped the child, so a second wait has nothing left to report.
    EXPECT_EQ (ProcessSpawner::waitForExit (child).kind, ProcessSpawner::ExitStatus::Kind::unknown);
}

// zelk-<uid> in $TMPDIR when that is a path from "/", in /tmp otherwise; root reads no
// environment for it at all.
TEST (TemporaryFolder, IsTheUsersOwnFolderInTmpdirOrTmp)
{
    const HelperSandbox sandbox;
    const auto name = "zelk-" + juce::String ((int) ::geteuid());
    const auto inTmp = "/tmp/" + name;
    const auto tmpdir = sandbox.getTmpdir().getFullPathName();
    // Noted beforehand so the test only deletes a /tmp folder it created itself.
    const auto existed = juce::File (inTmp).exists();

    // An absolute TMPDIR, with or without a trailing slash, gives the same path, with no doubled
    // slash. Relative, empty and tilde forms fall back to /tmp.
    for (const auto& [value, expected] : std::vector<std::pair<juce::String, juce::String>> {
             { tmpdir, HelperSandbox::runsAsRoot() ? inTmp : tmpdir + "/" + name },
             { tmpdir + "/", HelperSandbox::runsAsRoot() ? inTmp : tmpdir + "/" + name },
             { "relative/tmp", inTmp }, { "", inTmp }, { "~", inTmp }, { "~/tmp", inTmp }, { "~root", inTmp } })
    {
        // Declared inside the loop, so TMPDIR is restored before the next row is tried.
        const ScopedVariable variable ("TMPDIR", value.toRawUTF8());
        EXPECT_EQ (TemporaryFolder::getUserFolder().getFullPathName(), expected) << value;

        struct stat info {};
        // lstat does not follow a symbolic link, so a link at the expected path fails the
        // directory check.
        ASSERT_EQ (::lstat (expected.toRawUTF8(), &info), 0) << expected;
        EXPECT_TRUE (S_ISDIR (info.st_mode));
        EXPECT_EQ (info.st_mode & 0777, 0700u);
    }

    if (! existed)
        juce::File (inTmp).deleteRecursively();
}

struct PrivateFolderCase
{
    const char* name;
    std::function<void (const juce::File&)> prepare;
    // Whether makePrivateFolder must return true for the prepared path.
    bool accepted;
    // Rows that give the folder to another uid are skipped unless the test runs as root.
    bool needsRoot;
};

std::ostream& operator<< (std::ostream& stream, const PrivateFolderCase& testCase)
{
    return stream << testCase.name;
}

class PrivateFolder : public testing::TestWithParam<PrivateFolderCase>
{
};

TEST_P (PrivateFolder, IsUsedOnlyWhenItIsTheUsersOwn)
{
    if (GetParam().needsRoot && ! HelperSandbox::runsAsRoot())
        GTEST_SKIP() << "giving a folder to another user needs root";

    const HelperSandbox sandbox;
    const auto folder = sandbox.getRoot().getChildFile ("private");
    GetParam().prepare (folder);

    EXPECT_EQ (TemporaryFolder::makePrivateFolder (folder), GetParam().accepted);
}

// A missing path is accepted, since makePrivateFolder may create it. A link is refused even when
// its target has mode 0700.
INSTANTIATE_TEST_SUITE_P (
    Table, PrivateFolder,
    testing::Values (
        PrivateFolderCase { "missing", [] (const juce::File&) {}, true, false },
        PrivateFolderCase { "ownWithMode0700", [] (const juce::File& f) { ::mkdir (f.getFullPathName().toRawUTF8(), 0700); }, true, false },
        PrivateFolderCase { "openToOthers", [] (const juce::File& f)
                            { ::mkdir (f.getFullPathName().toRawUTF8(), 0700); ::chmod (f.getFullPathName().toRawUTF8(), 0755); }, false, false },
        PrivateFolderCase { "linkToAPrivateFolder", [] (const juce::File& f)
                            { const auto target = f.getSiblingFile ("target");
                              ::mkdir (target.getFullPathName().toRawUTF8(), 0700);
                              target.createSymbolicLink (f, true); }, false, false },
        PrivateFolderCase { "file", [] (const juce::File& f) { f.create(); }, false, false },
        PrivateFolderCase { "ownedByAnotherUser", [] (const juce::File& f)
                            { ::mkdir (f.getFullPathName().toRawUTF8(), 0700);
                              // chown to a different uid succeeds only for root, hence needsRoot.
                              ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), 65534, 65534), 0); }, false, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
