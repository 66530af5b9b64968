/*
 * Holds an exclusive lock between processes on a lock file, which enter creates when it is
 * missing. enter opens the file and retries a non-blocking exclusive lock every 5 ms until it
 * succeeds or the time-out passes. The open handle is kept only while the lock is held, so
 * isLocked just tests it. exit unlocks and closes the handle, and the destructor calls exit.
 */
#include "FileLock.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

FileLock::FileLock (const juce::File& lockFileToUse)
    : lockFile (lockFileToUse)
{
}

FileLock::~FileLock()
{
    exit();
}

#if JUCE_WINDOWS

bool FileLock::enter (int timeoutMilliseconds)
{
    // A second enter while locked returns true at once, without opening the file again.
    if (handle != nullptr)
        return true;

    // OPEN_ALWAYS creates a missing lock file. Shared read and write let other processes open it
    // too and contend for the same first byte.
    const auto file = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file == INVALID_HANDLE_VALUE)
        return false;

    const auto endTime = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    for (;;)
    {
        OVERLAPPED overlapped {};

        if (LockFileEx (file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped))
        {
            handle = file;
            return true;
        }

        // Only a lock held elsewhere is worth waiting for; any other error gives up at once.
        if (GetLastError() != ERROR_LOCK_VIOLATION || juce::Time::getMillisecondCounter() >= endTime)
            break;

        juce::Thread::sleep (5);
    }

    CloseHandle (file);
    return false;
}

void FileLock::exit()
{
    if (handle == nullptr)
        return;

    OVERLAPPED overlapped {};
    UnlockFileEx (handle, 0, 1, 0, &overlapped);
    CloseHandle (handle);
    handle = nullptr;
}

bool FileLock::isLocked() const noexcept
{
    return handle != nullptr;
}

#else

bool FileLock::enter (int timeoutMilliseconds)
{
    if (handle >= 0)
        return true;

    // O_NOFOLLOW refuses a symbolic link in the lock file's place. O_CLOEXEC keeps the descriptor
    // out of programs started through exec.
    const auto fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (fd < 0)
        return false;

    const auto endTime = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            handle = fd;
            return true;
        }

        // An interrupted flock is retried just like one that found the lock held.
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;

        if (juce::Time::getMillisecondCounter() >= endTime)
            break;

        juce::Thread::sleep (5);
    }

    ::close (fd);
    return false;
}

void FileLock::exit()
{
    if (handle < 0)
        return;

    ::flock (handle, LOCK_UN);
    ::close (handle);
    handle = -1;
}

bool FileLock::isLocked() const noexcept
{
    return handle >= 0;
}

#endif
