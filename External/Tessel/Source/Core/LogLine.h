#pragma once

#include <juce_core/juce_core.h>

// A log record written when it goes out of scope: the source tag, ": ", then the parts
// joined with single spaces. The tag is a fixed text per producing function, so that
// log lines read the same whichever compiler built the plug-in.
struct LogLine
{
    static constexpr int silentLevel = 3;

    LogLine (juce::String sourceTag, int lineLevel = 0);
    ~LogLine();

    LogLine (const LogLine&) = delete;
    LogLine& operator= (const LogLine&) = delete;

    LogLine& operator<< (const char* text);
    LogLine& operator<< (const juce::String& text);

    juce::String getText() const;

    juce::String source;
    int level = 0;
    juce::StringArray parts;
};
