#include "DelayedExecution.h"
#include "PrepareMode.h"
#include "SilentInstallation.h"

#include "Elevation.h"
#include "HelperFolder.h"
#include "HelperLog.h"
#include "LogText.h"
#include "OutsideText.h"
#include "SystemRoot.h"

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    if (! SystemRoot::isSafeToRun())
    {
        std::fputs ("ZelkUpdateHelper: a test build runs as root only with ZELK_TEST_SYSROOT set\n", stderr);
        return 1;
    }

    // The instance that "/PREPARE" started tells it so before anything else.
    if (argc >= 3 && std::strcmp (argv[1], "/WAIT") == 0)
        Elevation::announceStarted();

    std::unique_ptr<HelperLog> logger;

    if (const auto folder = HelperFolder::get(); folder != juce::File())
        logger = std::make_unique<HelperLog> (folder.getChildFile ("ZelkUpdateLog.txt"), "ZelkUpdateHelper", 0x20000);
    else
        std::fputs ("ZelkUpdateHelper: no private folder for the log, nothing is logged\n", stderr);

    juce::Logger::setCurrentLogger (logger.get());

    juce::StringArray arguments, loggedArguments;

    for (int i = 0; i < argc; ++i)
    {
        arguments.add (OutsideText::fromBytes (argv[i]));
        loggedArguments.add (LogText::escape (argv[i], std::strlen (argv[i])));
    }

    juce::Logger::writeToLog ("Started with: (" + juce::String (argc) + ") " + loggedArguments.joinIntoString (" "));

    int result = 0;

    if (argc >= 3 && arguments[1] == "/WAIT")
        runWaitMode (arguments[2], juce::StringArray (arguments.begin() + 3, argc - 3));
    else if (argc >= 3 && arguments[1] == "/PERFORM")
        result = runPerformMode (arguments[2]);
    else if (argc >= 3 && arguments[1] == "/PREPARE")
        result = runPrepareMode (arguments[2]);

    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
    return result;
}
