#include "TemporaryFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

juce::File TemporaryFolder::getUserFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});

    // Only a path from "/": juce::File would also take "~" and "~user" as absolute and
    // expand them to a home folder.
    if (configured.startsWithChar ('/'))
        return juce::File (configured);

    // A shared /tmp: a fixed name that another user could have taken first, so the folder
    // is used only when it is really ours.
    const juce::File folder ("/tmp/zelk-" + juce::String ((juce::int64) ::geteuid()));
    return makePrivateFolder (folder) ? folder : juce::File();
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
