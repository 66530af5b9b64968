#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// A file that root takes from a user, opened only when nobody but that user and root can
// have chosen what it holds. The path is walked from "/" one name at a time, each step
// opened relative to the folder before without following a link, so nothing on it can be
// swapped between its check and the next step:
//  - every folder belongs to root or to the user, and nobody else may write to it, except
//    a folder of root's with the sticky bit (like /tmp): there others may add names, but
//    not rename or remove the user's;
//  - the file is a regular file with one link, of root or of the user, that neither its
//    group nor others may write to.
// A symbolic link anywhere on the path is refused, one of the user's too.
class TrustedFile
{
public:
    TrustedFile (const juce::File& file, uid_t user);
    ~TrustedFile();

    // Open for reading when the path passed its check, -1 otherwise.
    int getDescriptor() const noexcept                      { return descriptor; }

    // The folder or file that failed the check, and why; both empty when it passed.
    const juce::String& getRefusedPath() const noexcept     { return refusedPath; }
    const juce::String& getReason() const noexcept          { return reason; }

private:
    void open (const juce::String& path, uid_t user);
    void refuse (const juce::String& path, const juce::String& why);

    int descriptor = -1;
    juce::String refusedPath, reason;

    JUCE_DECLARE_NON_COPYABLE (TrustedFile)
};
