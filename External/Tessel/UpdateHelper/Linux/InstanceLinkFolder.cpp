/*
 * Holds one descriptor to the ZelkInstances folder inside a private folder and does all its work
 * relative to it through the *at calls. The constructor checks that the parent is a directory of
 * the effective user with mode 0700. It then creates or opens the child without following links,
 * checks the child's owner and empties it recursively. addLink afterwards places symbolic links by
 * name in the emptied folder.
 */
#include "InstanceLinkFolder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr auto folderName = "ZelkInstances";

// Deeper folders are left in place: each level holds a descriptor open.
constexpr int maxDepth = 16;

int openFolderAt (int parent, const char* name)
{
    // O_NOFOLLOW makes the open fail when the name is a symbolic link.
    return ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isOwnFolder (int descriptor, bool mustBePrivate)
{
    struct stat info {};

    return ::fstat (descriptor, &info) == 0
        && S_ISDIR (info.st_mode)
        && info.st_uid == ::geteuid()
        && (! mustBePrivate || (info.st_mode & 0777) == 0700);
}

void removeContents (int folder, int depth)
{
    // The listing works on a duplicate, because closedir closes the descriptor fdopendir was
    // given, and folder must stay open for unlinkat.
    const auto listing = ::dup (folder);

    if (listing < 0)
        return;

    auto* entries = ::fdopendir (listing);

    if (entries == nullptr)
    {
        ::close (listing);
        return;
    }

    // All names are collected and the listing is closed before anything is removed.
    std::vector<std::string> names;

    while (const auto* entry = ::readdir (entries))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            names.emplace_back (entry->d_name);

    ::closedir (entries);

    for (const auto& name : names)
    {
        // unlinkat with flag 0 removes files and links. EISDIR marks a directory, which is emptied
        // and removed below unless maxDepth is reached.
        if (::unlinkat (folder, name.c_str(), 0) == 0 || errno != EISDIR || depth >= maxDepth)
            continue;

        // A folder now; should it become a link before the open, the open fails and the
        // link stays (it is removed as a link on the next run).
        const auto child = openFolderAt (folder, name.c_str());

        if (child < 0)
            continue;

        removeContents (child, depth + 1);
        ::close (child);
        ::unlinkat (folder, name.c_str(), AT_REMOVEDIR);
    }
}
} // namespace

InstanceLinkFolder::InstanceLinkFolder (const juce::File& privateFolder)
{
    if (privateFolder.getFullPathName().isEmpty())
        return;

    const auto parent = ::open (privateFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (parent < 0)
        return;

    if (isOwnFolder (parent, true))
    {
        ::mkdirat (parent, folderName, 0700);
        descriptor = openFolderAt (parent, folderName);

        // The child only has to belong to the effective user; its mode is not checked.
        if (descriptor >= 0 && ! isOwnFolder (descriptor, false))
            ::close (std::exchange (descriptor, -1));
    }

    ::close (parent);

    if (descriptor >= 0)
        removeContents (descriptor, 0);
}

InstanceLinkFolder::~InstanceLinkFolder()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool InstanceLinkFolder::addLink (const juce::String& name, const juce::File& target)
{
    if (descriptor < 0 || name.isEmpty() || name.containsChar ('/') || name == "." || name == "..")
        return false;

    ::unlinkat (descriptor, name.toRawUTF8(), 0);
    return ::symlinkat (target.getFullPathName().toRawUTF8(), descriptor, name.toRawUTF8()) == 0;
}
