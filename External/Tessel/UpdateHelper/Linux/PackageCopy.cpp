#include "PackageCopy.h"

#include "PrivateFileCopy.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr auto namePrefix = "ZelkUpdatePackage-";
constexpr auto nameSuffix = ".deb";

// The path is only looked at first: opening a device or a FIFO for reading can have effects
// of its own, so the file is opened for reading only once it is known to be a regular
// file, through the handle that was checked.
bool copyRegularFile (const juce::File& source, int target)
{
    if (source.getFullPathName().isEmpty())
        return false;

    const auto handle = ::open (source.getFullPathName().toRawUTF8(), O_PATH | O_NOFOLLOW | O_CLOEXEC);

    if (handle < 0)
        return false;

    struct stat info {};
    auto ok = ::fstat (handle, &info) == 0 && S_ISREG (info.st_mode);

    if (ok)
    {
        const auto checkedPath = "/proc/self/fd/" + juce::String (handle);
        const auto descriptor = ::open (checkedPath.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        ok = descriptor >= 0 && PrivateFileCopy::copyContent (descriptor, target);

        if (descriptor >= 0)
            ::close (descriptor);
    }

    ::close (handle);
    return ok;
}
} // namespace

juce::File PackageCopy::copyInto (const juce::File& source, const juce::File& folder)
{
    if (folder == juce::File())
        return {};

    const auto pattern = folder.getFullPathName() + "/" + namePrefix + "XXXXXX" + nameSuffix;
    std::vector<char> name (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    const auto target = ::mkostemps (name.data(), (int) std::strlen (nameSuffix), O_CLOEXEC);

    if (target < 0)
        return {};

    const auto copied = copyRegularFile (source, target);

    if (::close (target) != 0 || ! copied)
        ::unlink (name.data());

    return juce::File (juce::String::fromUTF8 (name.data()));
}

bool PackageCopy::isCopyIn (const juce::File& file, const juce::File& folder)
{
    return folder != juce::File()
        && file.getParentDirectory() == folder
        && file.getFileName().startsWith (namePrefix)
        && file.getFileName().endsWith (nameSuffix);
}
