#include "PackageCopy.h"

#include "PrivateFileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PackageCopy::copy (const juce::File& source, const juce::File& target)
{
    if (target == juce::File())
        return false;

    ::unlink (target.getFullPathName().toRawUTF8());

    if (source.getFullPathName().isEmpty())
        return false;

    // The path is only looked at first: opening a device or a FIFO for reading can have
    // effects of its own, so the file is opened for reading only once it is known to be a
    // regular file, through the handle that was checked.
    const auto handle = ::open (source.getFullPathName().toRawUTF8(), O_PATH | O_NOFOLLOW | O_CLOEXEC);

    if (handle < 0)
        return false;

    struct stat info {};
    auto ok = ::fstat (handle, &info) == 0 && S_ISREG (info.st_mode);

    if (ok)
    {
        const auto checkedPath = "/proc/self/fd/" + juce::String (handle);
        const auto descriptor = ::open (checkedPath.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        ok = descriptor >= 0 && PrivateFileCopy::copy (descriptor, target, 0600);

        if (descriptor >= 0)
            ::close (descriptor);
    }

    ::close (handle);
    return ok;
}
