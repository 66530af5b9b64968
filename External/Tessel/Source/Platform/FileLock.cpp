/*
 * Holds an exclusive lock between processes for one lock file. On Windows it takes a named
 * juce::InterProcessLock; elsewhere it opens the file and polls flock until the lock is taken or
 * the time-out passes. The destructor calls exit, so a held lock goes with the object.
 */
#include "FileLock.h"

#if ! JUCE_WINDOWS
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
    if (! locked)
    {
        // A session-local named mutex: Windows keeps it per user session.
        lock = std::make_unique<juce::InterProcessLock> ("Local\\" + juce::String::toHexString (lockFile.getFullPathName().hashCode64()));
        // The name comes only from the path's hash, so every process using the same lock file
        // meets the same mutex.
        locked = lock->enter (timeoutMilliseconds);
    }

    return locked;
}

void FileLock::exit()
{
    if (locked)
        lock->exit();

    locked = false;
}

bool FileLock::isLocked() const noexcept
{
    return locked;
}

#else

bool FileLock::enter (int timeoutMilliseconds)
{
    if (handle >= 0)
        return true;

    const auto fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (fd < 0)
        return false;

    // A negative time-out counts as zero: one try, then no waiting.
    const auto endTime = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            handle = fd;
            return true;
        }

        // Any failure other than a lock held elsewhere or an interrupted call ends the wait at
        // once.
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
