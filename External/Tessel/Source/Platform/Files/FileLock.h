#pragma once

#include <juce_core/juce_core.h>

// An exclusive lock between processes, held on a lock file that the caller places (beside
// the file it guards, in the user's own folder, so no other user can take it). It is held
// from a successful enter until exit or destruction.
class FileLock
{
public:
    explicit FileLock (const juce::File& lockFileToUse);
    ~FileLock();

    // Waits up to the time-out for the lock; false when it stayed taken or the lock file
    // cannot be opened.
    bool enter (int timeoutMilliseconds);
    void exit();

    bool isLocked() const noexcept;

    const juce::File lockFile;

private:
   #if JUCE_WINDOWS
    void* handle = nullptr;     // the lock file's HANDLE while locked
   #else
    int handle = -1;            // the lock file's descriptor while locked
   #endif

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
