/*
 * Writes a shell script named xdg-open into the sandbox and puts its folder first in PATH, so
 * programs run from here that call xdg-open append a record instead; the destructor puts the old
 * PATH back. The reading functions turn the record's lines into each call's arguments.
 */
#include "StubOpener.h"

#include "TestEnvironment.h"

#include <cstdlib>

namespace
{
// A call is counted only at its SigIgn line, which each record writes last, so a half-written call
// is left out; STDIN, STDOUT and SigBlk lines are skipped.
StubOpener::Calls parseCalls (const juce::StringArray& lines)
{
    StubOpener::Calls calls;
    juce::StringArray arguments;

    for (const auto& line : lines)
    {
        if (line == "CALL")
            arguments.clear();
        else if (line.startsWith ("ARG "))
            arguments.add (line.substring (4));
        else if (line.startsWith ("SigIgn:"))
            calls.push_back (arguments);
    }

    return calls;
}
} // namespace

StubOpener::StubOpener()
    : previousPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
{
    const auto folder = TestEnvironment::getSandbox().getChildFile ("stub-opener");
    folder.createDirectory();
    record = folder.getChildFile ("calls.txt");
    // Removing an earlier record makes each instance start with no calls, which wasCalled relies
    // on.
    record.deleteFile();

    const auto script = folder.getChildFile ("xdg-open");
    script.replaceWithText ("#!/bin/sh\n"
                            "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
                            "signals=$(grep -E '^Sig(Blk|Ign):' /proc/$$/status)\n"
                            "call=$(echo CALL; for a in \"$@\"; do printf 'ARG %s\\n' \"$a\"; done;"
                            " printf 'STDIN %s\\nSTDOUT %s\\n%s' \"$in\" \"$out\" \"$signals\")\n"
                            "printf '%s\\n' \"$call\" >> '" + record.getFullPathName() + "'\n",
                            false, false, "\n");
    script.setExecutePermission (true);

    ::setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
}

StubOpener::~StubOpener()
{
    ::setenv ("PATH", previousPath.toRawUTF8(), 1);
}

juce::StringArray StubOpener::readRecord() const
{
    // A missing file reads as empty text and gives no lines.
    auto lines = juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
    lines.removeEmptyStrings();
    return lines;
}

StubOpener::Calls StubOpener::getCalls() const
{
    return parseCalls (readRecord());
}

juce::StringArray StubOpener::waitForRecord (int expectedCalls) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) TestEnvironment::generousTimeoutMilliseconds;
    auto lines = readRecord();

    // Rereads every 10 ms; on time-out it returns what is there, which may hold fewer calls than
    // asked for, so callers must check the count.
    while ((int) parseCalls (lines).size() < expectedCalls && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::Thread::sleep (10);
        lines = readRecord();
    }

    return lines;
}

StubOpener::Calls StubOpener::waitForCalls (int expectedCalls) const
{
    return parseCalls (waitForRecord (expectedCalls));
}
