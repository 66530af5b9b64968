/*
 * Reads /proc to name this process's threads and to list the process ids of its direct children,
 * leaving out gsettings and dconf queries.
 */
#include "ProcessProbe.h"

#include <unistd.h>

namespace
{
bool isDesktopSettingsQuery (const juce::String& programName)
{
    return programName == "gsettings" || programName == "dconf";
}
} // namespace

juce::StringArray ProcessProbe::getThreadNames()
{
    juce::StringArray names;

    // Each directory under /proc/self/task is one thread; its comm file holds the name with a
    // trailing newline, hence trim.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        names.add (entry.getFile().getChildFile ("comm").loadFileAsString().trim());

    return names;
}

juce::Array<int> ProcessProbe::getChildProcesses()
{
    juce::Array<int> children;

    // Non-process directories have no stat file, so they load as empty text, yield too few fields
    // and are skipped.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // After the name in brackets: the state, then the parent's process id.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The last ")" is used because a program name may itself contain one.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        // Only direct children match; a child's own children name it as parent and are left out.
        if (fields.size() > 2 && fields[1].getIntValue() == (int) ::getpid()
            && ! isDesktopSettingsQuery (stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false)))
            children.add (entry.getFile().getFileName().getIntValue());
    }

    return children;
}
