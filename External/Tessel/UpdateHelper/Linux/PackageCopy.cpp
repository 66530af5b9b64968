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

    const auto descriptor = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    struct stat info {};
    const auto ok = ::fstat (descriptor, &info) == 0
                 && S_ISREG (info.st_mode)
                 && PrivateFileCopy::copy (descriptor, target, 0600);

    ::close (descriptor);
    return ok;
}
