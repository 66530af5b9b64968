#pragma once

#include <juce_core/juce_core.h>

// The helper's log file, written like JUCE's FileLogger (the same trim on opening, the same
// banner, one line per message ended with "\r\n"), but through one descriptor that was
// checked when it was opened: JUCE's logger opens the file by its path for every line,
// which would follow a link put there meanwhile.
class HelperLog : public juce::Logger
{
public:
    // Opens the file without following a link and uses it only when it is a regular file of
    // the effective user with no other name; otherwise nothing is written and the refusal
    // goes to standard error. A file larger than maxInitialSize is first cut to its last
    // maxInitialSize bytes, from the first line end in them on.
    HelperLog (const juce::File& file, const juce::String& welcomeMessage, juce::int64 maxInitialSize);
    ~HelperLog() override;

    bool isOpen() const noexcept { return descriptor >= 0; }

    void logMessage (const juce::String& message) override;

private:
    void trim (juce::int64 maxSize);
    void write (const juce::String& text);

    int descriptor = -1;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (HelperLog)
};
