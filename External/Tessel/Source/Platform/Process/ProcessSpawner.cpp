/*
 * Starts child processes and waits for them to end. start() builds posix_spawn file actions:
 * standard input and output go to given descriptors or /dev/null, standard error goes to
 * /dev/null, and every other descriptor is closed. It also sets spawn attributes that clear the
 * signal mask and reset signal dispositions. It then spawns the program with a zero-terminated
 * argument vector and either the given environment or the parent's. waitForExit() reaps the child
 * and reports whether it exited or was killed by a signal.
 */
#include "ProcessSpawner.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
// Zero-terminated vector of C strings over a StringArray whose texts it keeps alive.
struct CStringVector
{
    // Each text is copied with its terminating zero byte, hence the + 1. The pointers are taken
    // only after all the copies exist, and a final nullptr ends the vector as argv and envp
    // require.
    explicit CStringVector (const juce::StringArray& texts)
    {
        for (const auto& text : texts)
            storage.emplace_back (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1);

        for (auto& text : storage)
            pointers.push_back (text.data());

        pointers.push_back (nullptr);
    }

    char** get()    { return pointers.data(); }

    std::vector<std::vector<char>> storage;
    std::vector<char*> pointers;
};

struct FileActions
{
    FileActions()   { ok = ::posix_spawn_file_actions_init (&actions) == 0; }
    ~FileActions()  { if (ok) ::posix_spawn_file_actions_destroy (&actions); }

    // A parent descriptor of 0 or more is duplicated onto the child's slot; otherwise /dev/null is
    // opened there with the given flags. Once any step fails, ok stays false.
    void attach (int parentDescriptor, int childDescriptor, int openFlags)
    {
        if (parentDescriptor >= 0)
            ok = ok && ::posix_spawn_file_actions_adddup2 (&actions, parentDescriptor, childDescriptor) == 0;
        else
            ok = ok && ::posix_spawn_file_actions_addopen (&actions, childDescriptor, "/dev/null", openFlags, 0) == 0;
    }

    posix_spawn_file_actions_t actions {};
    bool ok = false;
};

struct Attributes
{
    Attributes()    { ok = ::posix_spawnattr_init (&attributes) == 0; }
    ~Attributes()   { if (ok) ::posix_spawnattr_destroy (&attributes); }

    posix_spawnattr_t attributes {};
    bool ok = false;
};
} // namespace

pid_t ProcessSpawner::start (const juce::File& program, const juce::StringArray& arguments, const Options& options)
{
    // An empty argument list has no argv[0] to give the child, so nothing is spawned.
    if (arguments.isEmpty())
        return -1;

    FileActions fileActions;
    fileActions.attach (options.inputDescriptor, 0, O_RDONLY);
    fileActions.attach (options.outputDescriptor, 1, O_WRONLY);
    fileActions.attach (-1, 2, O_WRONLY);
    // If closing descriptors from 3 up cannot be arranged, the spawn is refused rather than
    // letting the child inherit them.
    fileActions.ok = fileActions.ok && ::posix_spawn_file_actions_addclosefrom_np (&fileActions.actions, 3) == 0;

    Attributes attributes;

    // Signals the parent ignores or blocks are not handed on: the child starts with the
    // default dispositions and an empty mask.
    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);
    // SETSIGMASK applies the empty mask, and SETSIGDEF resets every signal in the full set to its
    // default disposition.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;

    if (options.newSession)
        flags |= POSIX_SPAWN_SETSID;

    attributes.ok = attributes.ok
                 && ::posix_spawnattr_setsigmask (&attributes.attributes, &noSignals) == 0
                 && ::posix_spawnattr_setsigdefault (&attributes.attributes, &allSignals) == 0
                 && ::posix_spawnattr_setflags (&attributes.attributes, flags) == 0;

    if (! (fileActions.ok && attributes.ok))
        return -1;

    CStringVector argv (arguments);
    std::optional<CStringVector> environment;

    if (options.environment.has_value())
        environment.emplace (*options.environment);

    pid_t child = -1;
    // posix_spawn returns an error number instead of setting errno; any nonzero result gives -1.
    const auto result = ::posix_spawn (&child, program.getFullPathName().toRawUTF8(), &fileActions.actions,
                                       &attributes.attributes, argv.get(),
                                       environment.has_value() ? environment->get() : environ);
    return result == 0 ? child : -1;
}

ProcessSpawner::ExitStatus ProcessSpawner::waitForExit (pid_t child)
{
    int status = 0;
    pid_t result;

    // A signal that arrives during the wait makes waitpid fail with EINTR, and the wait is then
    // retried.
    do
    {
        result = ::waitpid (child, &status, 0);
    }
    while (result < 0 && errno == EINTR);

    // Any other failure, such as ECHILD for a child already reaped, gives the unknown kind.
    if (result != child)
        return {};

    // For example, exit(3) gives exited with code 3, and SIGKILL gives signalled with 9.
    if (WIFEXITED (status))
        return { ExitStatus::Kind::exited, WEXITSTATUS (status) };

    if (WIFSIGNALED (status))
        return { ExitStatus::Kind::signalled, WTERMSIG (status) };

    return {};
}
