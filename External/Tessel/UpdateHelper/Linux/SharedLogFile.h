#pragma once

#include <juce_core/juce_core.h>

// The helper's log file, which all its instances append to, with juce::FileLogger's banner
// and lines. juce::FileLogger seeks to the end and then writes, so two instances logging at
// once can write over each other's lines; here each line goes to the end of the file in one
// write on a descriptor opened for appending, which the kernel keeps whole.
class SharedLogFile : public juce::Logger
{
public:
    SharedLogFile (const juce::File& file, const juce::String& welcomeMessage, juce::int64 maxInitialFileSizeBytes);
    ~SharedLogFile() override;

    void logMessage (const juce::String& message) override;

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (SharedLogFile)
};
