/*
 * Starts the helper again as root and carries a one-byte hand-shake over a pipe. startElevated
 * gives the pipe's write end to the child as its output descriptor and then waits for one byte.
 * announceStarted runs in the child: it writes that byte and then points standard output at
 * /dev/null. getAskingUser works out which user a root instance serves.
 */
#include "Elevation.h"

#include "Platform/Process/ProcessSpawner.h"
#include "SystemRoot.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr auto pkexecPath = "/usr/bin/pkexec";
}

bool Elevation::startElevated (const juce::File& program, const juce::StringArray& arguments)
{
    int channel[2];

    if (::pipe2 (channel, O_CLOEXEC) != 0)
        return false;

    ProcessSpawner::Options options;
    options.outputDescriptor = channel[1];
    options.newSession = true;

    juce::File launcher;
    juce::StringArray argv;

    if (::geteuid() == 0)
    {
        launcher = program;
        argv.add (program.getFullPathName());
        options.environment = SystemRoot::getChildEnvironment();
    }
    else
    {
        // pkexec clears the environment itself and starts the program with a fixed one.
        launcher = juce::File (pkexecPath);
        argv.add (pkexecPath);
        argv.add (program.getFullPathName());
    }

    argv.addArray (arguments);

    // The starter closes its own write end right after the spawn. The read then sees end of file
    // once the child's copies are gone, instead of blocking on the starter's own copy.
    const auto child = ProcessSpawner::start (launcher, argv, options);
    ::close (channel[1]);

    char byte = 0;
    ssize_t count = -1;

    if (child > 0)
    {
        // A read interrupted by a signal is retried. A result of 0 means the child ended without
        // announcing itself.
        do
        {
            count = ::read (channel[0], &byte, 1);
        }
        while (count < 0 && errno == EINTR);
    }

    ::close (channel[0]);
    // count stays -1 when the spawn failed, so only an actually received byte gives true.
    return count == 1;
}

void Elevation::announceStarted()
{
    // A starter that has gone must not end this instance through SIGPIPE.
    ::signal (SIGPIPE, SIG_IGN);

    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (STDOUT_FILENO, &byte, 1);

    // Later output of this instance no longer reaches the starter's pipe.
    const auto nullDevice = ::open ("/dev/null", O_WRONLY);

    if (nullDevice >= 0)
    {
        ::dup2 (nullDevice, STDOUT_FILENO);

        if (nullDevice != STDOUT_FILENO)
            ::close (nullDevice);
    }
}

uid_t Elevation::getAskingUser()
{
    if (::geteuid() != 0)
        return ::geteuid();

    // Nothing else of the environment is read at root.
    const auto named = juce::SystemStats::getEnvironmentVariable ("PKEXEC_UID", {});

    // At most 10 digits and nothing but digits, so the text always fits in an int64 before the
    // range check below.
    if (named.isEmpty() || named.length() > 10 || ! named.containsOnly ("0123456789"))
        return 0;

    const auto value = named.getLargeIntValue();
    // Example: "4294967295" equals (uid_t) -1 on a 32-bit uid_t and gives 0. Any value at or above
    // it also falls back to root.
    return value < (juce::int64) (uid_t) -1 ? (uid_t) value : 0;
}
