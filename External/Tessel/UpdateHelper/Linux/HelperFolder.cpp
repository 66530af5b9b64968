#include "HelperFolder.h"

#include "Platform/Files/TemporaryFolder.h"
#include "SystemRoot.h"

#include <unistd.h>

// Picks the instance's folder by effective user id. A user gets the user's temporary folder; root
// gets a folder under the system root, which must pass makePrivateFolder.
bool HelperFolder::runsAsAdministrator()
{
    return ::geteuid() == 0;
}

juce::File HelperFolder::get()
{
    if (! runsAsAdministrator())
        return TemporaryFolder::getUserFolder();

    const auto folder = SystemRoot::get().getChildFile ("var/lib/zelk-helper");
    return TemporaryFolder::makePrivateFolder (folder) ? folder : juce::File();
}
