#pragma once

#include <juce_core/juce_core.h>

// The embedded resource with the given file name ("icon.png" is stored as "icon_png"),
// copied into a new block; an empty block when there is no such resource.
juce::MemoryBlock getResourceData (const juce::String& fileName);
