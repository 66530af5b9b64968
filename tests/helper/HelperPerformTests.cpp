/*
 * Runs the helper's "/PERFORM" mode as root against three kinds of package: one built by
 * buildPackage, the same cut to half its size, or a path with no file. Each table row gives the
 * exit code, a wildcard for the last helper line and whether opt/zelk-test/content.txt then exists
 * under the sandbox root. Lines come from readHelperLines, so the banner is left out and lines[0]
 * is the "Started with" line.
 */
#include "HelperSandbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
enum class PackageKind
{
    valid,
    truncated,
    missing
};

struct PerformCase
{
    const char* name;
    PackageKind package;
    int exitCode;
    const char* lastLine;
    bool installs;
};

std::ostream& operator<< (std::ostream& stream, const PerformCase& testCase)
{
    return stream << testCase.name;
}

class HelperPerform : public testing::TestWithParam<PerformCase>
{
};

TEST_P (HelperPerform, InstallsThePackageWithDpkg)
{
    if (! HelperSandbox::runsAsRoot())
        GTEST_SKIP() << "dpkg installs only as root";

    const HelperSandbox sandbox;
    const auto folder = sandbox.getRoot().getChildFile ("down loads");
    folder.createDirectory();

    auto package = folder.getChildFile ("missing.deb");

    // The missing kind keeps the path "missing.deb", which is never created, in a folder that
    // exists.
    if (GetParam().package != PackageKind::missing)
    {
        package = buildPackage (folder, "zelk update", "installed by the helper");
        ASSERT_TRUE (package.existsAsFile());

        // Half the size leaves an archive dpkg cannot unpack. The row still expects exit 0, with
        // "Installation failed!" as the last line.
        if (GetParam().package == PackageKind::truncated)
            ASSERT_EQ (::truncate (package.getFullPathName().toRawUTF8(), package.getSize() / 2), 0);
    }

    const auto status = sandbox.runHelper ({ "/PERFORM", package.getFullPathName() });
    EXPECT_TRUE (status.exitedWith (GetParam().exitCode)) << "code " << status.code;

    const auto lines = sandbox.readHelperLines();
    ASSERT_FALSE (lines.isEmpty());
    // lines[1] is the first line after "Started with", so the path must reach the log unchanged,
    // space in "down loads" included.
    EXPECT_EQ (lines[1], "About to install: " + package.getFullPathName());
    // The match is case-sensitive. The "*" in the valid row stands for the measured seconds.
    EXPECT_TRUE (lines[lines.size() - 1].matchesWildcard (GetParam().lastLine, false)) << lines[lines.size() - 1];
    // Only a missing file skips the "Running installer..." step.
    EXPECT_EQ (lines.contains ("Running installer..."), GetParam().package != PackageKind::missing);

    EXPECT_EQ (getInstalledContentFile (sandbox).existsAsFile(), GetParam().installs);

    if (GetParam().installs)
    {
        EXPECT_EQ (getInstalledContentFile (sandbox).loadFileAsString(), "installed by the helper");
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, HelperPerform,
    testing::Values (
        PerformCase { "validPackage", PackageKind::valid, 0, "Installation completed in * seconds.", true },
        PerformCase { "truncatedPackage", PackageKind::truncated, 0, "Installation failed!", false },
        PerformCase { "missingPackage", PackageKind::missing, 255, "Installer file doesn't exist", false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
