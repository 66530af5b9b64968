/*
 * Collects parts through the stream operators and writes them as one line to the JUCE logger on
 * destruction, unless the level is silentLevel.
 */
#include "LogLine.h"

LogLine::LogLine (juce::String sourceTag, int lineLevel)
    : source (std::move (sourceTag)), level (lineLevel)
{
}

LogLine::~LogLine()
{
    if (level != silentLevel)
        juce::Logger::writeToLog (getText());
}

LogLine& LogLine::operator<< (const char* text)
{
    // A null pointer still adds an empty part, and so an extra separating space.
    parts.add (juce::String::fromUTF8 (text != nullptr ? text : ""));
    return *this;
}

LogLine& LogLine::operator<< (const juce::String& text)
{
    parts.add (text);
    return *this;
}

juce::String LogLine::getText() const
{
    return source + ": " + parts.joinIntoString (" ");
}
