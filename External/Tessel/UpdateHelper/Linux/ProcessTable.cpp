/*
 * Reads process information from /proc. Numeric entries give the process ids, the maps file gives
 * the mapped paths, the exe link gives the executable, and the stat file gives the state. Text
 * from /proc goes through OutsideText::fromBytes, and paths the kernel marks " (deleted)" lose
 * that suffix.
 */
#include "ProcessTable.h"

#include "OutsideText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr auto deletedSuffix = " (deleted)";

juce::String getProcPath (int processId, const char* entry)
{
    return "/proc/" + juce::String (processId) + "/" + entry;
}

// /proc files report no size, so they are read until the end.
bool readWholeFile (const juce::String& path, juce::MemoryBlock& content)
{
    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    char buffer[16384];
    bool ok = true;

    for (;;)
    {
        const auto count = ::read (descriptor, buffer, sizeof (buffer));

        // An interrupted read is retried; any other error ends the read with false.
        if (count > 0)
            content.append (buffer, (size_t) count);
        else if (count == 0)
            break;
        else if (errno != EINTR)
        {
            ok = false;
            break;
        }
    }

    ::close (descriptor);
    return ok;
}

juce::String withoutDeletedSuffix (const juce::String& path)
{
    // Example: "/usr/bin/x (deleted)" becomes "/usr/bin/x".
    return path.endsWith (deletedSuffix) ? path.dropLastCharacters ((int) strlen (deletedSuffix)) : path;
}

// The path of a maps line is everything after its fifth field (address, permissions,
// offset, device, inode), spaces inside it kept.
juce::String getMappedPath (const juce::String& line)
{
    auto text = line.getCharPointer();

    // Example: in "7f00-7f10 r-xp 00000000 08:01 1234   /usr/lib/libc.so.6", skipping five fields
    // and the spaces after them leaves "/usr/lib/libc.so.6". A line without a path leaves an empty
    // string.
    for (int field = 0; field < 5; ++field)
    {
        while (! text.isEmpty() && ! text.isWhitespace())
            ++text;

        while (! text.isEmpty() && text.isWhitespace())
            ++text;
    }

    return withoutDeletedSuffix (juce::String (text));
}
} // namespace

std::vector<int> ProcessTable::getProcessIds()
{
    std::vector<int> ids;

    if (auto* folder = ::opendir ("/proc"))
    {
        while (const auto* entry = ::readdir (folder))
        {
            const juce::String name (entry->d_name);

            // Only all-digit names are processes; entries such as "self" are skipped.
            if (name.isNotEmpty() && name.containsOnly ("0123456789"))
                ids.push_back (name.getIntValue());
        }

        ::closedir (folder);
    }

    return ids;
}

bool ProcessTable::readMappedFiles (int processId, juce::StringArray& paths)
{
    juce::MemoryBlock content;

    if (processId <= 0 || ! readWholeFile (getProcPath (processId, "maps"), content))
        return false;

    // Only paths starting with "/" are kept, which drops names such as "[heap]". A file mapped
    // several times is added once for each mapping.
    for (const auto& line : juce::StringArray::fromLines (OutsideText::fromBytes (content)))
        if (const auto path = getMappedPath (line); path.startsWithChar ('/'))
            paths.add (path);

    return true;
}

juce::File ProcessTable::getExecutable (int processId)
{
    if (processId <= 0)
        return {};

    char buffer[PATH_MAX + 1];
    // readlink does not add a terminating NUL, so only length bytes are used.
    const auto length = ::readlink (getProcPath (processId, "exe").toRawUTF8(), buffer, PATH_MAX);

    if (length <= 0)
        return {};

    const auto path = withoutDeletedSuffix (OutsideText::fromBytes (buffer, (size_t) length));
    // A result that is not an absolute path gives an empty File.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool ProcessTable::isRunning (int processId)
{
    juce::MemoryBlock content;

    if (processId <= 0 || ! readWholeFile (getProcPath (processId, "stat"), content))
        return false;

    // The command name in brackets may itself hold ")" and spaces: the state is the first
    // field after the last one.
    const auto stat = OutsideText::fromBytes (content);
    // Example: "12 (a) b) S 1" gives "S 1" after the last ")", so the state is S.
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart();

    // Z (zombie), X (dead) and an empty state all count as not running.
    return state.isNotEmpty() && ! state.startsWithChar ('Z') && ! state.startsWithChar ('X');
}

juce::String ProcessTable::getCanonicalPath (const juce::File& file)
{
    char buffer[PATH_MAX + 1];

    // realpath fails for a file that does not exist, giving an empty string.
    if (::realpath (file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};

    return OutsideText::fromBytes (buffer);
}
