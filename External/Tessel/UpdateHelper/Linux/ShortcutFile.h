#pragma once

#include <juce_core/juce_core.h>

// A file that stands for a program in the "ZelkInstances" folder: a symbolic link to the
// program's executable (a link has no room for a description).
struct ShortcutFile
{
    static bool create (const juce::File& executable, const juce::File& linkFile);
};
