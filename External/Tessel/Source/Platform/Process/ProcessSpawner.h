#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// Starts programs as child processes with posix_spawn, without a shell: the arguments go to
// the program as they are, one vector element each. The child gets only what it is given:
// its standard streams on /dev/null unless a descriptor is named for them, and no other
// descriptor of the parent (everything from 3 up is closed).
struct ProcessSpawner
{
    struct Options
    {
        // Descriptors of the parent that become the child's standard input and output;
        // -1 puts that stream on /dev/null. Standard error is always on /dev/null.
        int inputDescriptor = -1;
        int outputDescriptor = -1;

        // Runs the child in a session (and process group) of its own, so it has no
        // controlling terminal and no signal sent to the parent's group reaches it.
        bool newSession = false;

        // "NAME=value" entries; the child gets exactly these. Without them it gets the
        // parent's environment.
        std::optional<juce::StringArray> environment;
    };

    // arguments[0] is what the child sees as its argv[0]. Returns the child's process id,
    // or -1 when the program could not be started.
    static pid_t start (const juce::File& program, const juce::StringArray& arguments, const Options& options);

    struct ExitStatus
    {
        enum class Kind
        {
            exited,     // code holds the 8-bit exit status
            signalled,  // code holds the signal's number
            unknown     // waitpid failed, for example because the process ignores SIGCHLD
        };

        Kind kind = Kind::unknown;
        int code = 0;

        bool exitedWith (int expected) const    { return kind == Kind::exited && code == expected; }
    };

    // Waits until the child has ended and reaps it; an interrupted wait is resumed.
    static ExitStatus waitForExit (pid_t child);
};
