#pragma once

#include <juce_core/juce_core.h>

// Text from outside (arguments, paths, program names) made safe for one log line: it can
// neither start a line of its own nor pass for something it is not.
struct LogText
{
    // Valid UTF-8 stays as it is, except that a control character (line ends, escape, C1
    // controls, the Unicode line and paragraph separators) becomes \xNN for each of its
    // bytes, as does every byte that is not part of valid UTF-8; a backslash becomes \\ so
    // an escape in the log always stands for an escaped byte.
    static juce::String escape (const char* bytes, size_t size);
    static juce::String escape (const juce::String& text);
};
