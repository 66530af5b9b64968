#include "TrustedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Closes the descriptor it holds when it goes or takes another.
class ScopedDescriptor
{
public:
    explicit ScopedDescriptor (int descriptorToOwn) noexcept  : descriptor (descriptorToOwn) {}
    ~ScopedDescriptor()                                         { reset (-1); }

    int get() const noexcept                                    { return descriptor; }

    void reset (int descriptorToOwn) noexcept
    {
        if (descriptor >= 0)
            ::close (descriptor);

        descriptor = descriptorToOwn;
    }

private:
    int descriptor;

    JUCE_DECLARE_NON_COPYABLE (ScopedDescriptor)
};

juce::String describeOwner (uid_t owner, uid_t user)
{
    if (owner == 0 || owner == user)
        return {};

    return "belongs to uid " + juce::String ((juce::int64) owner)
         + ", not to root or the user who asked (uid " + juce::String ((juce::int64) user) + ")";
}

// Empty when the folder may lie on the path.
juce::String checkFolder (int folder, uid_t user)
{
    struct stat info {};

    if (::fstat (folder, &info) != 0)
        return "cannot be examined (" + juce::String (std::strerror (errno)) + ")";

    if (const auto owner = describeOwner (info.st_uid, user); owner.isNotEmpty())
        return owner;

    const auto isStickyFolderOfRoot = info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;

    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ! isStickyFolderOfRoot)
        return "is writable by others and is not a sticky folder of root";

    return {};
}

// Empty when the file may be taken.
juce::String checkFile (int file, uid_t user)
{
    struct stat info {};

    if (::fstat (file, &info) != 0)
        return "cannot be examined (" + juce::String (std::strerror (errno)) + ")";

    if (S_ISLNK (info.st_mode))
        return "is a symbolic link";

    if (! S_ISREG (info.st_mode))
        return "is not a regular file";

    if (info.st_nlink != 1)
        return "has " + juce::String ((juce::int64) info.st_nlink) + " links";

    if (const auto owner = describeOwner (info.st_uid, user); owner.isNotEmpty())
        return owner;

    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "is writable by its group or others";

    return {};
}

juce::String describeUnopened (int error)
{
    if (error == ENOENT)
        return "does not exist";

    return "cannot be opened (" + juce::String (std::strerror (error)) + ")";
}

// Why a folder on the path could not be opened. Looked at only once it is refused, so what
// is found here decides nothing.
juce::String describeUnopenedFolder (int parent, const juce::String& name, int error)
{
    struct stat info {};

    if (::fstatat (parent, name.toRawUTF8(), &info, AT_SYMLINK_NOFOLLOW) == 0)
    {
        if (S_ISLNK (info.st_mode))
            return "is a symbolic link";

        if (! S_ISDIR (info.st_mode))
            return "is not a folder";
    }

    return describeUnopened (error);
}
} // namespace

TrustedFile::TrustedFile (const juce::File& file, uid_t user)
{
    open (file.getFullPathName(), user);
}

TrustedFile::~TrustedFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

void TrustedFile::open (const juce::String& path, uid_t user)
{
    if (! path.startsWithChar ('/'))
        return refuse (path, "is not a path from \"/\"");

    auto names = juce::StringArray::fromTokens (path, "/", {});
    names.removeEmptyStrings (false);

    // The path up to and including the name at that index, as the log names it.
    const auto pathTo = [&names] (int index) { return "/" + juce::StringArray (names.begin(), index + 1).joinIntoString ("/"); };

    ScopedDescriptor folder (::open ("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (folder.get() < 0)
    {
        const auto error = errno;
        return refuse ("/", describeUnopened (error));
    }

    if (const auto problem = checkFolder (folder.get(), user); problem.isNotEmpty())
        return refuse ("/", problem);

    if (names.isEmpty())
        return refuse ("/", "is not a regular file");

    const auto last = names.size() - 1;

    for (int i = 0; i < last; ++i)
    {
        const auto next = ::openat (folder.get(), names[i].toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

        if (next < 0)
        {
            const auto error = errno;
            return refuse (pathTo (i), describeUnopenedFolder (folder.get(), names[i], error));
        }

        folder.reset (next);

        if (const auto problem = checkFolder (folder.get(), user); problem.isNotEmpty())
            return refuse (pathTo (i), problem);
    }

    // Only looked at first: opening a device or a FIFO for reading can have effects of its
    // own. The checked file itself is then opened for reading, through its descriptor.
    const ScopedDescriptor handle (::openat (folder.get(), names[last].toRawUTF8(), O_PATH | O_NOFOLLOW | O_CLOEXEC));

    if (handle.get() < 0)
    {
        const auto error = errno;
        return refuse (pathTo (last), describeUnopened (error));
    }

    if (const auto problem = checkFile (handle.get(), user); problem.isNotEmpty())
        return refuse (pathTo (last), problem);

    const auto checkedPath = "/proc/self/fd/" + juce::String (handle.get());
    descriptor = ::open (checkedPath.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
    {
        const auto error = errno;
        refuse (pathTo (last), describeUnopened (error));
    }
}

void TrustedFile::refuse (const juce::String& path, const juce::String& why)
{
    refusedPath = path;
    reason = why;
}
