#pragma once

#include <juce_core/juce_core.h>

// The folder "ZelkInstances" in a private folder, emptied and filled through descriptors
// only: no path below the private folder is ever resolved again, so a link put in place
// of a subfolder, at any moment, is removed as a link and never followed.
class InstanceLinkFolder
{
public:
    // Opens the private folder and its child "ZelkInstances" (created with mode 0700 when
    // missing) without following links, checks both and empties the child.
    explicit InstanceLinkFolder (const juce::File& privateFolder);
    ~InstanceLinkFolder();

    // False when a folder could not be opened or failed its check; nothing was changed then.
    bool isOpen() const noexcept { return descriptor >= 0; }

    // Puts a link to the target under the name, replacing an entry of that name.
    bool addLink (const juce::String& name, const juce::File& target);

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (InstanceLinkFolder)
};
