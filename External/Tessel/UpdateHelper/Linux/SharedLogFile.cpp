/*
 * A log that trims its file by path with JUCE's FileLogger. It then opens the file once for
 * appending without following a final link, writes a banner, and appends each message followed by
 * a newline. When the open fails, every message is dropped.
 */
#include "SharedLogFile.h"

#include <fcntl.h>
#include <unistd.h>

SharedLogFile::SharedLogFile (const juce::File& file, const juce::String& welcomeMessage, juce::int64 maxInitialFileSizeBytes)
{
    // The trim works by path and comes before the file is opened.
    juce::FileLogger::trimFileSize (file, maxInitialFileSizeBytes);

    // The file lies in a temporary folder: never written through a link.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    juce::String welcome;
    welcome << juce::newLine
            << "**********************************************************" << juce::newLine
            << welcomeMessage << juce::newLine
            << "Log started: " << juce::Time::getCurrentTime().toString (true, true) << juce::newLine;

    logMessage (welcome);
}

SharedLogFile::~SharedLogFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

void SharedLogFile::logMessage (const juce::String& message)
{
    if (descriptor < 0)
        return;

    const auto line = message + juce::newLine;
    // One write per line; its result is not checked.
    [[maybe_unused]] const auto written = ::write (descriptor, line.toRawUTF8(), line.getNumBytesAsUTF8());
}
