#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A stand-in xdg-open first in PATH, for this process and the programs it starts, while it
// lives. Each call appends its record in one write, so calls at the same time stay apart:
// "CALL", "ARG <argument>" for each argument, "STDIN <target>" and "STDOUT <target>" of its
// standard streams, then its blocked and ignored signals as /proc shows them ("SigBlk:",
// "SigIgn:"), the last line of the call.
class StubOpener
{
public:
    StubOpener();
    ~StubOpener();

    using Calls = std::vector<juce::StringArray>;

    // The arguments of each call recorded so far.
    Calls getCalls() const;

    // Waits (up to the tests' generous time-out) until that many calls are recorded, for an opener the launcher
    // started detached, and returns the arguments of each, or every line recorded.
    Calls waitForCalls (int expectedCalls) const;
    juce::StringArray waitForRecord (int expectedCalls) const;

    // The file the calls are appended to, for a host program step that waits for it.
    juce::File getRecordFile() const { return record; }

    // Whether the opener has been called at all.
    bool wasCalled() const { return record.exists(); }

private:
    juce::StringArray readRecord() const;

    juce::File record;
    juce::String previousPath;

    JUCE_DECLARE_NON_COPYABLE (StubOpener)
};
