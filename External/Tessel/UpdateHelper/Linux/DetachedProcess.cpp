/*
 * Starts the program in a session of its own with the system root's child environment. It reports
 * success when ProcessSpawner returns a positive process id.
 */
#include "DetachedProcess.h"

#include "Platform/Process/ProcessSpawner.h"
#include "SystemRoot.h"

bool DetachedProcess::start (const juce::File& program, const juce::StringArray& arguments)
{
    ProcessSpawner::Options options;
    options.newSession = true;
    options.environment = SystemRoot::getChildEnvironment();

    return ProcessSpawner::start (program, arguments, options) > 0;
}
