/*
 * Finds the running program through the process table. It copies the running image, read from
 * /proc/self/exe, onto a target through PrivateFileCopy with mode 0700.
 */
#include "ExecutableFile.h"

#include "PrivateFileCopy.h"
#include "ProcessTable.h"

#include <fcntl.h>
#include <unistd.h>

juce::File ExecutableFile::getOwn()
{
    return ProcessTable::getExecutable ((int) ::getpid());
}

bool ExecutableFile::copyOwnTo (const juce::File& target)
{
    if (target == juce::File())
        return false;

    // Paths are compared ignoring case; a match returns true without any copying.
    if (getOwn().getFullPathName().equalsIgnoreCase (target.getFullPathName()))
        return true;

    // The image this process runs, even if its file has been replaced since.
    const auto source = ::open ("/proc/self/exe", O_RDONLY | O_CLOEXEC);

    if (source < 0)
        return false;

    const auto ok = PrivateFileCopy::copy (source, target, 0700);
    ::close (source);
    return ok;
}
