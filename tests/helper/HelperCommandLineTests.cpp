#include "HelperSandbox.h"

#include <gtest/gtest.h>

namespace
{
struct CommandLineCase
{
    const char* name;
    juce::StringArray arguments;       // after the program path; "<missing>" stands for a missing file
    int exitCode;                      // as a parent sees it: 8 bits
    juce::StringArray linesAfterFirst; // what follows "Started with: ..."
    const char* loggedArguments = nullptr; // the arguments as the first line shows them, when escaped
};

std::ostream& operator<< (std::ostream& stream, const CommandLineCase& testCase)
{
    return stream << testCase.name;
}

class HelperCommandLine : public testing::TestWithParam<CommandLineCase>
{
};

TEST_P (HelperCommandLine, ChoosesTheModeAndExitCode)
{
    const HelperSandbox sandbox;
    const auto missing = sandbox.getRoot().getChildFile ("no such package.deb").getFullPathName();

    juce::StringArray arguments;

    for (const auto& argument : GetParam().arguments)
        arguments.add (argument.replace ("<missing>", missing));

    // "<ff>", "<80>" and "<overlong>" stand for bytes that are not UTF-8 (0xff, 0x80, and an
    // overlong form) and so cannot be put in a String: bash puts them in.
    const auto joined = arguments.joinIntoString (" ");
    const auto prefix = joined.contains ("<ff>") || joined.contains ("<80>") || joined.contains ("<overlong>")
                            ? juce::StringArray { "/bin/bash", "-c",
                                                  "arguments=(); for a; do a=${a//<ff>/$'\\xff'}; a=${a//<80>/$'\\x80'}; "
                                                  "a=${a//<overlong>/$'\\xf0\\x8b\\x8f\\x8f'}; arguments+=(\"$a\"); done; "
                                                  "exec \"$0\" \"${arguments[@]}\"" }
                            : juce::StringArray();
    const auto status = sandbox.runHelper (arguments, prefix);
    EXPECT_TRUE (status.exitedWith (GetParam().exitCode)) << "code " << status.code;

    // The file logger's banner, then the helper's own lines.
    const auto lines = sandbox.readLogLines();
    ASSERT_GE (lines.size(), 5);
    EXPECT_EQ (lines[0], "");
    EXPECT_TRUE (lines[1].startsWith ("*****"));
    EXPECT_EQ (lines[2], "ZelkUpdateHelper");
    EXPECT_TRUE (lines[3].startsWith ("Log started: "));

    auto expected = GetParam().linesAfterFirst;

    for (auto& line : expected)
        line = line.replace ("<missing>", missing);

    auto everything = arguments;
    everything.insert (0, HelperSandbox::getHelperProgram().getFullPathName());
    const auto logged = GetParam().loggedArguments != nullptr
                            ? everything[0] + " " + juce::String::fromUTF8 (GetParam().loggedArguments).replace ("<missing>", missing)
                            : everything.joinIntoString (" ");
    expected.insert (0, "Started with: (" + juce::String (everything.size()) + ") " + logged);

    EXPECT_EQ (sandbox.readHelperLines().joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // No mode, no registry read: the folder of programs to close is never touched.
    EXPECT_FALSE (sandbox.getInstancesFolder().exists());
}

INSTANTIATE_TEST_SUITE_P (
    Table, HelperCommandLine,
    testing::Values (
        CommandLineCase { "noArguments", {}, 0, {} },
        CommandLineCase { "lowerCaseMode", { "/prepare", "<missing>" }, 0, {} },
        CommandLineCase { "unknownMode", { "/INSTALL", "<missing>" }, 0, {} },
        CommandLineCase { "prepareWithoutPath", { "/PREPARE" }, 0, {} },
        CommandLineCase { "waitWithoutPath", { "/WAIT" }, 0, {} },
        CommandLineCase { "performWithoutPath", { "/PERFORM" }, 0, {} },
        CommandLineCase { "performWithExtraArguments", { "/PERFORM", "<missing>", "extra", "more" }, 255,
                          { "About to install: <missing>", "Installer file doesn't exist" } },
        CommandLineCase { "prepareNotInstalledWithExtraArgument", { "/PREPARE", "<missing>", "extra" }, 255,
                          { "Interactive", "Zelk doesn't seem to be installed." } },
        // Text from outside never makes a line of its own nor hides what it holds.
        CommandLineCase { "forgedLineInThePackagePath", { "/PERFORM", "<missing>\nInstallation completed in 0 seconds." }, 255,
                          { "About to install: <missing>\\x0aInstallation completed in 0 seconds.", "Installer file doesn't exist" },
                          "/PERFORM <missing>\\x0aInstallation completed in 0 seconds." },
        CommandLineCase { "controlsBackslashesAndInvalidBytes", { "/INSTALL", "a\x1b[2J\r\\x0a", juce::String (juce::CharPointer_UTF8 ("<ff>\xc3\xa9\t")) }, 0, {},
                          "/INSTALL a\\x1b[2J\\x0d\\\\x0a \\xff\xc3\xa9\\x09" },
        // Bytes that are not UTF-8 reach the program's text as U+FFFD each.
        CommandLineCase { "packagePathNotUtf8", { "/PERFORM", "<missing><80>x<overlong>" }, 255,
                          { juce::String (juce::CharPointer_UTF8 ("About to install: <missing>\xef\xbf\xbdx"))
                                + juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd")), 4),
                            "Installer file doesn't exist" },
                          "/PERFORM <missing>\\x80x\\xf0\\x8b\\x8f\\x8f" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Without its own system root, the test build would work on the machine's own system.
TEST (HelperTestBuild, RefusesToRunAsRootWithoutItsSystemRoot)
{
    if (! HelperSandbox::runsAsRoot())
        GTEST_SKIP() << "the refusal concerns root only";

    const HelperSandbox sandbox;
    ProcessSpawner::Options options;
    options.environment = juce::StringArray { "PATH=/usr/bin:/bin", "TMPDIR=" + sandbox.getTmpdir().getFullPathName() };

    const auto helper = HelperSandbox::getHelperProgram();
    const auto missing = sandbox.getRoot().getChildFile ("missing.deb").getFullPathName();
    const auto child = ProcessSpawner::start (helper, { helper.getFullPathName(), "/PERFORM", missing }, options);

    EXPECT_TRUE (ProcessSpawner::waitForExit (child).exitedWith (1));
    EXPECT_EQ (sandbox.getTmpdir().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (HelperLog, ShortensAFileAbove128KiBToItsLastPart)
{
    const HelperSandbox sandbox;
    const auto logFile = sandbox.getLogFile();
    ASSERT_TRUE (sandbox.makeLogFolder());

    std::string previous;

    for (int i = 0; previous.size() < 200 * 1024; ++i)
        previous += "earlier line " + std::to_string (i) + "\r\n";

    ASSERT_TRUE (logFile.replaceWithData (previous.data(), previous.size()));

    ASSERT_TRUE (sandbox.runHelper ({}).exitedWith (0));

    juce::MemoryBlock written;
    ASSERT_TRUE (logFile.loadFileAsData (written));
    const std::string content (static_cast<const char*> (written.getData()), written.getSize());

    // The file logger keeps the last 128 KiB from the first line end in them on.
    const auto kept = previous.substr (previous.find_first_of ("\r\n", previous.size() - 0x20000));
    ASSERT_LE (kept.size(), 0x20000u);

    EXPECT_TRUE (content.compare (0, kept.size(), kept) == 0);
    EXPECT_EQ (content.substr (kept.size()).rfind ("\r\n" + std::string (58, '*') + "\r\nZelkUpdateHelper\r\n", 0), 0u);
    EXPECT_TRUE (juce::String (content).endsWith ("Started with: (1) " + HelperSandbox::getHelperProgram().getFullPathName() + "\r\n"));
}

TEST (HelperLog, AFileBelowTheLimitOnlyGrows)
{
    const HelperSandbox sandbox;
    ASSERT_TRUE (sandbox.runHelper ({}).exitedWith (0));
    const auto first = sandbox.getLogFile().loadFileAsString();

    ASSERT_TRUE (sandbox.runHelper ({ "/prepare" }).exitedWith (0));
    const auto both = sandbox.getLogFile().loadFileAsString();

    EXPECT_TRUE (both.startsWith (first));
    EXPECT_EQ (sandbox.readHelperLines().size(), 2);
}

// Instances started together append to the one log at once, as "/PREPARE" and the "/WAIT"
// instance it starts do: no instance's lines are written over by another's.
TEST (HelperLog, InstancesLoggingAtOnceKeepEveryLine)
{
    const HelperSandbox sandbox;
    constexpr int numInstances = 16;
    std::vector<pid_t> instances;

    for (int i = 0; i < numInstances; ++i)
        instances.push_back (sandbox.startHelper ({ "/unknown", "instance " + juce::String (i) }));

    for (const auto id : instances)
    {
        ASSERT_GT (id, 0);
        EXPECT_TRUE (ProcessSpawner::waitForExit (id).exitedWith (0));
    }

    const auto lines = sandbox.readLogLines();
    const auto helper = HelperSandbox::getHelperProgram().getFullPathName();

    for (int i = 0; i < numInstances; ++i)
        EXPECT_TRUE (lines.contains ("Started with: (3) " + helper + " /unknown instance " + juce::String (i))) << i;

    int banners = 0;

    for (const auto& line : lines)
        if (line.startsWith ("Log started: "))
            ++banners;

    EXPECT_EQ (banners, numInstances);
}
} // namespace
