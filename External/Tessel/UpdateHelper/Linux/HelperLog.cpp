/*
 * Keeps one log descriptor, opened without following a link and checked with fstat. The file is
 * trimmed through that same descriptor, and every message is written through it under a lock. The
 * constructor opens, checks, trims and only then writes the banner. A failed check leaves the
 * descriptor at -1, and logMessage then writes nothing.
 */
#include "HelperLog.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Loops until every byte is written, since write may take only part. An interrupted write is
// retried; any other error gives false.
bool writeAll (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}

// A link count of 1 refuses a hard link that gives another file a second name here.
bool isOwnPlainFile (int descriptor)
{
    struct stat info {};

    return ::fstat (descriptor, &info) == 0
        && S_ISREG (info.st_mode)
        && info.st_uid == ::geteuid()
        && info.st_nlink == 1;
}
} // namespace

HelperLog::HelperLog (const juce::File& file, const juce::String& welcomeMessage, juce::int64 maxInitialSize)
{
    // Read too, for the trim. Non-blocking: a FIFO in the file's place must not hold the
    // instance at the open.
    const auto opened = ::open (file.getFullPathName().toRawUTF8(),
                                O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                0600);

    if (opened >= 0 && isOwnPlainFile (opened))
    {
        descriptor = opened;
        // The trim comes before the banner, so the new banner is never cut away.
        trim (maxInitialSize);
    }
    else
    {
        if (opened >= 0)
            ::close (opened);

        std::fprintf (stderr, "ZelkUpdateHelper: the log file is not a plain file of this user, nothing is logged\n");
        return;
    }

    juce::String welcome;
    welcome << juce::newLine
            << "**********************************************************" << juce::newLine
            << welcomeMessage << juce::newLine
            << "Log started: " << juce::Time::getCurrentTime().toString (true, true) << juce::newLine;

    HelperLog::logMessage (welcome);
}

HelperLog::~HelperLog()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

void HelperLog::logMessage (const juce::String& message)
{
    write (message + juce::newLine);
}

void HelperLog::write (const juce::String& text)
{
    // The lock keeps lines from several threads from interleaving.
    const juce::ScopedLock scopedLock (lock);

    if (descriptor >= 0)
        writeAll (descriptor, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void HelperLog::trim (juce::int64 maxSize)
{
    struct stat info {};

    if (maxSize <= 0 || ::fstat (descriptor, &info) != 0 || info.st_size <= maxSize)
        return;

    juce::HeapBlock<char> tail ((size_t) maxSize);
    // pread takes the last maxSize bytes without moving the file offset.
    const auto count = ::pread (descriptor, tail.get(), (size_t) maxSize, (off_t) (info.st_size - maxSize));

    if (count <= 0)
        return;

    // What is kept starts at the first line end (included) in the last part.
    const auto* end = tail.get() + count;
    const auto* start = tail.get();

    while (start < end && *start != '\n' && *start != '\r')
        ++start;

    // Example: a 1000-byte file with maxSize 100 reads bytes 900 to 999 and keeps them from their
    // first line end on. A tail holding no line end leaves the file untouched.
    if (start == end || ::ftruncate (descriptor, 0) != 0)
        return;

    // After the truncation to 0, O_APPEND makes this write start at the file's beginning.
    writeAll (descriptor, start, (size_t) (end - start));
}
