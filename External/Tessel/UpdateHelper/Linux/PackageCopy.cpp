/*
 * Copies a package from an open descriptor into a fresh file, named by mkostemps, in a folder. It
 * recognises such copies by their parent folder, prefix and suffix.
 */
#include "PackageCopy.h"

#include "PrivateFileCopy.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr auto namePrefix = "ZelkUpdatePackage-";
constexpr auto nameSuffix = ".deb";
} // namespace

juce::File PackageCopy::copyInto (int source, const juce::File& folder)
{
    if (folder == juce::File())
        return {};

    const auto pattern = folder.getFullPathName() + "/" + namePrefix + "XXXXXX" + nameSuffix;
    // A writable, NUL-terminated copy of the pattern, since mkostemps replaces the six X's in
    // place.
    std::vector<char> name (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    // The suffix length tells mkostemps that ".deb" follows the X's.
    const auto target = ::mkostemps (name.data(), (int) std::strlen (nameSuffix), O_CLOEXEC);

    if (target < 0)
        return {};

    const auto copied = source >= 0 && PrivateFileCopy::copyContent (source, target);

    if (::close (target) != 0 || ! copied)
        ::unlink (name.data());

    // The generated name is returned even after a failed copy; it then names a removed file.
    return juce::File (juce::String::fromUTF8 (name.data()));
}

bool PackageCopy::isCopyIn (const juce::File& file, const juce::File& folder)
{
    return folder != juce::File()
        && file.getParentDirectory() == folder
        && file.getFileName().startsWith (namePrefix)
        && file.getFileName().endsWith (nameSuffix);
}
