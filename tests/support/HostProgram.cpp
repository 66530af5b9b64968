/*
 * Starts a program as a child through fork and execv with its standard output and error on two
 * pipes, reads both through poll until each reaches end of stream or the deadline passes, kills
 * the child on time-out, then reaps it and reports its exit code and both texts.
 */
#include "HostProgram.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Reads once; a read that yields no bytes, at end of stream or on error, closes the descriptor and
// sets it to -1, which the loop takes as finished and poll skips.
bool drain (int& fd, juce::MemoryOutputStream& destination)
{
    char buffer[4096];
    const auto count = ::read (fd, buffer, sizeof (buffer));

    if (count > 0)
    {
        destination.write (buffer, (size_t) count);
        return true;
    }

    ::close (fd);
    fd = -1;
    return false;
}
} // namespace

ProgramRun HostProgram::run (const juce::StringArray& arguments, int timeoutMilliseconds)
{
    ProgramRun result;
    int outPipe[2], errPipe[2];

    // Failing here returns the default exitCode of -1 with empty output.
    if (arguments.isEmpty() || ::pipe (outPipe) != 0 || ::pipe (errPipe) != 0)
        return result;

    // storage owns the strings argv points into, so it must outlive execv; argv[0] must be a path,
    // since execv does not search PATH.
    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto pid = ::fork();

    // In the child, exit status 127 reports that execv failed.
    if (pid == 0)
    {
        ::dup2 (outPipe[1], STDOUT_FILENO);
        ::dup2 (errPipe[1], STDERR_FILENO);
        ::close (outPipe[0]); ::close (outPipe[1]);
        ::close (errPipe[0]); ::close (errPipe[1]);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    ::close (outPipe[1]);
    ::close (errPipe[1]);

    // The parent's write ends are closed before this, so the reads see end of stream once the
    // child exits.
    juce::MemoryOutputStream out, err;
    int fds[] { outPipe[0], errPipe[0] };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (fds[0] >= 0 || fds[1] >= 0)
    {
        pollfd polled[2] { { fds[0], POLLIN, 0 }, { fds[1], POLLIN, 0 } };
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
        {
            ::kill (pid, SIGKILL);
            break;
        }

        if (::poll (polled, 2, (int) (deadline - now)) <= 0)
            continue;

        if (fds[0] >= 0 && (polled[0].revents & (POLLIN | POLLHUP)) != 0)
            drain (fds[0], out);

        if (fds[1] >= 0 && (polled[1].revents & (POLLIN | POLLHUP)) != 0)
            drain (fds[1], err);
    }

    for (auto fd : fds)
        if (fd >= 0)
            ::close (fd);

    int status = 0;
    ::waitpid (pid, &status, 0);
    // A child ended by a signal, including the time-out kill, gives -1.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.standardOutput = out.toString();
    result.standardError = err.toString();
    return result;
}

ProgramRun HostProgram::host (const juce::StringArray& arguments, int timeoutMilliseconds)
{
    juce::StringArray all { getHostProgram().getFullPathName() };
    all.addArray (arguments);
    return run (all, timeoutMilliseconds);
}

juce::File HostProgram::getPluginBundle()
{
    // The library sits in Zelk.vst3/Contents/<architecture>/.
    return juce::File (ZELK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File HostProgram::getHostProgram()
{
    return juce::File (ZELK_HOST_PROGRAM);
}
