#pragma once

#include <juce_core/juce_core.h>

// The update server's reply is read with JUCE's JSON reader, which has no limits of its
// own: it descends one call per level on the message thread, and it gathers a number's
// integer digits in 64 bits and its exponent in 32 without a check. The text is scanned
// first with the reader's own grammar, and only a text within these bounds reaches it.
struct ReplyJson
{
    // Far more than any reply has.
    static constexpr int maximumNestingDepth = 64;

    static constexpr int maximumIntegerDigits = 18;
    static constexpr int maximumExponentDigits = 9;

    // True when the text stays within the bounds, counted outside strings. A text with a
    // single-quoted string, which JUCE's reader takes but JSON has not, is refused.
    static bool isWithinReaderLimits (const juce::String& text);

    // The parsed reply; none when the text is beyond the bounds or is no JSON.
    static juce::var parse (const juce::String& text);
};
