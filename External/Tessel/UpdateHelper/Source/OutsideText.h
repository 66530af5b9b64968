#pragma once

#include <juce_core/juce_core.h>

// Bytes from outside (arguments, paths and lines read from /proc) as a String. JUCE keeps
// the bytes it is given, and copies of a String holding bytes that are not valid UTF-8
// overflow its buffer, so every such byte becomes U+FFFD here; valid UTF-8 stays as it is.
struct OutsideText
{
    static juce::String fromBytes (const char* bytes, size_t size);
    static juce::String fromBytes (const char* nullTerminatedBytes);
    static juce::String fromBytes (const juce::MemoryBlock& bytes);
};
