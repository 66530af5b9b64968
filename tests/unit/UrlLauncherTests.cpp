/*
 * Checks UrlLauncher's address filter against a table of accepted and refused addresses under two
 * locales, then checks what open and showFolder hand to the opener process that StubOpener
 * installs. Each launch test creates a StubOpener first and then calls UrlLauncher. It reads back
 * the opener's record with waitForRecord and compares it, joined by '|', with the expected
 * argument, standard stream redirections and signal masks. Refused input must leave the opener
 * uncalled and write one log line each. Zombie children are counted through /proc to show that the
 * launcher reaps the process it starts.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Desktop/UrlLauncher.h"
#include "StubOpener.h"
#include "TestEnvironment.h"

namespace
{
// One table row: name becomes the instance's name suffix, allowedSchemes is the UrlLauncher scheme
// mask passed to isAcceptable, and accepted is the expected answer.
struct LauncherCase
{
    const char* name;
    const char* address;
    int allowedSchemes;
    bool accepted;
};

// The same mailto address is accepted with the mailto mask and refused with webSchemes, so the
// mask decides as well as the address. Shell expansion text passes as long as it holds no quote,
// backquote or control character, because the launch test below shows it never reaches a shell.
const LauncherCase launcherCases[] = {
    { "https",                    "https://www.vantorel.example/notes?v=2#top",    UrlLauncher::webSchemes, true },
    { "http",                     "http://127.0.0.1:8080/page",                    UrlLauncher::webSchemes, true },
    { "scheme_in_capitals",       "HTTPS://www.vantorel.example/",                 UrlLauncher::webSchemes, true },
    { "shell_text_stays_text",    "https://x.example/$(touch$IFS/tmp/x)",          UrlLauncher::webSchemes, true },
    { "mail_where_allowed",       "mailto:support@vantorel.example",               UrlLauncher::mailto,     true },
    { "mail_from_a_page",         "mailto:support@vantorel.example",               UrlLauncher::webSchemes, false },
    { "https_where_only_mail",    "https://www.vantorel.example/",                 UrlLauncher::mailto,     false },
    { "file",                     "file:///etc/passwd",                            UrlLauncher::webSchemes, false },
    { "data",                     "data:text/html,<script>alert(1)</script>",      UrlLauncher::webSchemes, false },
    { "javascript",               "javascript:alert(1)",                           UrlLauncher::webSchemes, false },
    { "no_scheme",                "www.vantorel.example",                          UrlLauncher::webSchemes, false },
    { "no_host",                  "https:///etc/passwd",                           UrlLauncher::webSchemes, false },
    { "option_instead_of_url",    "--help",                                        UrlLauncher::webSchemes, false },
    { "empty",                    "",                                              UrlLauncher::webSchemes, false },
    { "newline",                  "https://x.example/\nrm",                        UrlLauncher::webSchemes, false },
    { "tab",                      "https://x.example/\tb",                         UrlLauncher::webSchemes, false },
    { "escape_character",         "https://x.example/\x1b[2J",                     UrlLauncher::webSchemes, false },
    { "delete_character",         "https://x.example/\x7f",                        UrlLauncher::webSchemes, false },
    { "c1_control_character",     "https://x.example/\xc2\x9b" "2J",                UrlLauncher::webSchemes, false },
    { "double_quote",             "https://x.example/\" || touch /tmp/x; \"",      UrlLauncher::webSchemes, false },
    { "single_quote",             "https://x.example/' || touch /tmp/x; '",        UrlLauncher::webSchemes, false },
    { "backquote",                "https://x.example/`touch /tmp/x`",              UrlLauncher::webSchemes, false },
    { "mail_without_address",     "mailto:",                                       UrlLauncher::mailto,     false },
    { "long_s_in_scheme",         "http\xc5\xbf://x.example/",                       UrlLauncher::webSchemes, false },
    { "dotless_i_in_scheme",      "ma\xc4\xb1lto:support@vantorel.example",          UrlLauncher::mailto,     false },
};

class UrlLauncherCheck : public ::testing::TestWithParam<LauncherCase> {};

// The C locale, and a UTF-8 locale as GTK and Qt hosts set one, whose case folding maps
// some letters outside ASCII onto ASCII ones.
TEST_P (UrlLauncherCheck, AcceptsOnlyAllowedSchemesWithoutControlCharactersOrQuotesInAnyLocale)
{
    // The row is run under each locale in turn, because case folding of the scheme may differ
    // between them.
    const auto& c = GetParam();
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next setlocale call; passing nullptr only queries.
    const std::string previousLocale = std::setlocale (LC_ALL, nullptr);

    for (const auto* locale : { "C", "C.UTF-8" })
    {
        SCOPED_TRACE (locale);
        // If a locale can't be set on this host the test stops here instead of checking the same
        // locale twice.
        ASSERT_NE (std::setlocale (LC_ALL, locale), nullptr);
        EXPECT_EQ (UrlLauncher::isAcceptable (juce::String::fromUTF8 (c.address), c.allowedSchemes), c.accepted);
    }

    std::setlocale (LC_ALL, previousLocale.c_str());
}

// The lambda names each instance after its row, so a failure reports the row name, such as
// mail_from_a_page.
INSTANTIATE_TEST_SUITE_P (Table, UrlLauncherCheck, ::testing::ValuesIn (launcherCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// What the stand-in records of a process that blocks and ignores no signal.
const juce::String signalsCleared = "|SigBlk:\t0000000000000000|SigIgn:\t0000000000000000";

// Children of this process that have ended but were not reaped.
int countZombieChildren()
{
    int zombies = 0;

    // Non-numeric entries such as self are visited too; their stat either belongs to this process
    // or yields no matching fields.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The state and parent pid are read from the text after the last ')', because the command
        // name inside the parentheses may itself contain spaces.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

        if (fields.size() > 2 && fields[0] == "Z" && fields[1].getIntValue() == (int) ::getpid())
            ++zombies;
    }

    return zombies;
}

TEST (UrlLauncher, PassesTheCheckedTextAsOneArgumentWithoutAShellAndLeavesNoChild)
{
    StubOpener opener;
    const auto marker = TestEnvironment::getSandbox().getChildFile ("launched-by-url");
    // If any shell expanded this address, it would create the marker file in the sandbox.
    const auto address = "https://x.example/$(touch$IFS" + marker.getFullPathName() + ")";

    ASSERT_TRUE (UrlLauncher::open (address, UrlLauncher::webSchemes));

    const auto lines = opener.waitForRecord (1);
    // The whole address, substitution text included, must arrive as the single ARG line, with both
    // standard streams on /dev/null.
    EXPECT_EQ (lines.joinIntoString ("|"), "CALL|ARG " + address + "|STDIN /dev/null|STDOUT /dev/null" + signalsCleared);
    EXPECT_FALSE (marker.exists());
    // Zero means the launcher waited for the child it started instead of leaving it as a zombie.
    EXPECT_EQ (countZombieChildren(), 0);
}

TEST (UrlLauncher, RefusedAddressesAndMissingFoldersNeverReachTheOpener)
{
    StubOpener opener;
    CapturingLogger logger;

    // Two refused addresses, a missing folder and a default File each return false and log once,
    // which gives the four lines checked below.
    EXPECT_FALSE (UrlLauncher::open ("javascript:alert(1)", UrlLauncher::webSchemes));
    EXPECT_FALSE (UrlLauncher::open ("mailto:a@b.example", UrlLauncher::webSchemes));
    EXPECT_FALSE (UrlLauncher::showFolder (TestEnvironment::getSandbox().getChildFile ("missing")));
    EXPECT_FALSE (UrlLauncher::showFolder (juce::File()));

    // The pause gives a wrongly started opener time to record its call before wasCalled is
    // checked.
    juce::Thread::sleep (200);
    EXPECT_FALSE (opener.wasCalled());
    EXPECT_EQ (logger.getLines().size(), 4);
}

// A host may ignore signals: the user's browser, started from there, must not keep that.
// (The stand-in is a sh script, and sh clears the blocked set itself, so only what is
// ignored shows here.)
TEST (UrlLauncher, TheOpenerStartsWithNoSignalIgnored)
{
    StubOpener opener;

    // Both signals are ignored only around the open call, and the old handlers are restored before
    // any assertion could end the test early.
    const auto previousHangUp = std::signal (SIGHUP, SIG_IGN);
    const auto previousPipe = std::signal (SIGPIPE, SIG_IGN);

    const auto opened = UrlLauncher::open ("https://x.example/", UrlLauncher::webSchemes);

    std::signal (SIGPIPE, previousPipe);
    std::signal (SIGHUP, previousHangUp);

    ASSERT_TRUE (opened);
    // The record must show no ignored signal, even though this process ignored two while opening.
    EXPECT_EQ (opener.waitForRecord (1).joinIntoString ("|"), "CALL|ARG https://x.example/|STDIN /dev/null|STDOUT /dev/null" + signalsCleared);
}

TEST (UrlLauncher, ShowsAFolderByItsPath)
{
    StubOpener opener;
    // The space in the folder name must reach the opener inside the one ARG line.
    const auto folder = TestEnvironment::getSandbox().getChildFile ("Downloads folder");
    folder.createDirectory();

    ASSERT_TRUE (UrlLauncher::showFolder (folder));
    EXPECT_EQ (opener.waitForRecord (1).joinIntoString ("|"), "CALL|ARG " + folder.getFullPathName() + "|STDIN /dev/null|STDOUT /dev/null" + signalsCleared);
}
} // namespace
