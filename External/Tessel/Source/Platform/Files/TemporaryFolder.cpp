#include "TemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String getBase()
{
    // Root must not let whoever set its environment choose where it writes.
    if (::geteuid() == 0)
        return "/tmp";

    // Only a path from "/": juce::File would also take "~" and "~user" as absolute and
    // expand them to a home folder.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    return configured.startsWithChar ('/') ? configured : juce::String ("/tmp");
}
} // namespace

juce::File TemporaryFolder::getUserFolder()
{
    // A name of the user's own even in a folder that others can write to: whoever took it
    // first is found out by the check.
    const juce::File folder (getBase().trimCharactersAtEnd ("/") + "/zelk-" + juce::String ((juce::int64) ::geteuid()));

    if (makePrivateFolder (folder))
        return folder;

    juce::Logger::writeToLog ("TemporaryFolder: " + folder.getFullPathName().quoted() + " is not a private folder of this user; nothing is written there");
    return {};
}

bool TemporaryFolder::makePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (path.isEmpty())
        return false;

    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    struct stat info {};

    if (::lstat (path.toRawUTF8(), &info) != 0)
        return false;

    return S_ISDIR (info.st_mode)
        && info.st_uid == ::geteuid()
        && (info.st_mode & 0777) == 0700;
}

juce::File TemporaryFolder::createFile (const juce::String& prefix, const juce::String& extension)
{
    const auto folder = getUserFolder();

    if (folder == juce::File())
        return {};

    const auto pattern = folder.getFullPathName() + "/" + prefix + "-XXXXXX" + extension;
    std::vector<char> name (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);
    const auto descriptor = ::mkostemps (name.data(), (int) extension.getNumBytesAsUTF8(), O_CLOEXEC);

    if (descriptor < 0)
        return {};

    ::close (descriptor);
    return juce::File (juce::String::fromUTF8 (name.data()));
}
