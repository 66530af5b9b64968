#include "ShortcutFile.h"

bool ShortcutFile::create (const juce::File& executable, const juce::File& linkFile)
{
    return executable.createSymbolicLink (linkFile, true);
}
