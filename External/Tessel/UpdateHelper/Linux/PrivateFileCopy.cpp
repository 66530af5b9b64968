/*
 * copyContent streams one descriptor into another through a 64 KiB buffer. copy uses it to fill a
 * file made by mkostemp next to the target and then sets the mode. Only when the copy, the fchmod
 * and the close all succeed is that file renamed onto the target; otherwise it is removed.
 */
#include "PrivateFileCopy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool writeAll (int descriptor, const char* data, ssize_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, (size_t) size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= written;
    }

    return true;
}
} // namespace

bool PrivateFileCopy::copyContent (int source, int target)
{
    char buffer[65536];

    for (;;)
    {
        const auto count = ::read (source, buffer, sizeof (buffer));

        // A read of 0 is the end of the source.
        if (count == 0)
            return true;

        if (count < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        if (! writeAll (target, buffer, count))
            return false;
    }
}

bool PrivateFileCopy::copy (int sourceDescriptor, const juce::File& target, int mode)
{
    if (target == juce::File())
        return false;

    // Example: target /x/helper gives a name such as /x/helper. followed by six generated
    // characters, in the same folder, so the rename stays within one filesystem.
    const auto pattern = target.getFullPathName() + ".XXXXXX";
    std::vector<char> name (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    const auto descriptor = ::mkostemp (name.data(), O_CLOEXEC);

    if (descriptor < 0)
        return false;

    const auto ok = copyContent (sourceDescriptor, descriptor)
                 && ::fchmod (descriptor, (mode_t) mode) == 0;

    // The close is checked as well, since a failing close can mean the data was not written.
    if (::close (descriptor) == 0 && ok && ::rename (name.data(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    ::unlink (name.data());
    return false;
}
