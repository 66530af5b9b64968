#include "DelayedExecution.h"

#include "DetachedProcess.h"
#include "Elevation.h"
#include "ExecutableFile.h"
#include "HelperFolder.h"
#include "LogText.h"
#include "PackageCopy.h"
#include "PrepareMode.h"
#include "TrustedFile.h"

#include <unistd.h>

DelayedExecution::DelayedExecution (juce::File installerToUse)
    : installer (std::move (installerToUse))
{
}

DelayedExecution::~DelayedExecution()
{
    if (observerThread != nullptr)
    {
        observerThread->waitForThreadToExit (1000);
        observerThread.reset();
    }
}

void DelayedExecution::run (const std::vector<int>& processIds)
{
    if (processIds.empty())
        performInstallation();
    else
        start (processIds);
}

void DelayedExecution::start (const std::vector<int>& processIds)
{
    juce::Logger::writeToLog ("DelayedExecution::start");

    auto* messageManager = juce::MessageManager::getInstance();
    messageManager->setCurrentThreadAsMessageThread();

    // Started from the loop's first message, so the loop runs before any hand-off arrives.
    juce::MessageManager::callAsync ([this, processIds] { startObserverThread (processIds); });

    messageManager->runDispatchLoop();

    juce::MessageManager::deleteInstance();
    juce::DeletedAtShutdown::deleteAll();

    juce::Logger::writeToLog ("DelayedExecution::start ... done");
}

void DelayedExecution::startObserverThread (const std::vector<int>& processIds)
{
    observerThread = std::make_unique<ObserverThread> (*this, processIds);
    observerThread->startThread();
}

void DelayedExecution::performInstallation()
{
    juce::Logger::writeToLog ("DelayedExecution::performInstallation");

    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        messageManager->stopDispatchLoop();

    // The installation runs from a copy in the instance's own folder, not from the
    // installation folder that the package replaces.
    const auto folder = HelperFolder::get();
    const auto target = folder == juce::File() ? juce::File() : folder.getChildFile ("ZelkUpdateHelper");

    if (! ExecutableFile::copyOwnTo (target))
    {
        juce::Logger::writeToLog ("Failed to copy executable");
        return;
    }

    startDetachedProcess (target, { target.getFullPathName(), "/PERFORM", installer.getFullPathName() });
}

DelayedExecution::ObserverThread::ObserverThread (DelayedExecution& ownerToUse, std::vector<int> processIds)
    : juce::Thread ("ObserverThread"),
      owner (&ownerToUse),
      pids (std::move (processIds))
{
}

DelayedExecution::ObserverThread::~ObserverThread()
{
    stopThread (-1);
}

void DelayedExecution::ObserverThread::run()
{
    while (! pids.empty() && ! threadShouldExit())
    {
        pids.erase (std::remove_if (pids.begin(), pids.end(), hasProcessExited), pids.end());
        sleep (500);
    }

    if (pids.empty())
        triggerAsyncUpdate();
}

void DelayedExecution::ObserverThread::handleAsyncUpdate()
{
    owner->performInstallation();
}

void startDetachedProcess (const juce::File& program, const juce::StringArray& arguments)
{
    if (! DetachedProcess::start (program, arguments))
        juce::Logger::writeToLog ("Failed spawning installer process");
}

namespace
{
juce::File copyTrustedPackage (const juce::File& source)
{
    const TrustedFile trusted (source, Elevation::getAskingUser());

    if (trusted.getDescriptor() < 0)
        juce::Logger::writeToLog ("Package not taken: " + LogText::escape (trusted.getRefusedPath()).quoted() + " " + trusted.getReason());

    return PackageCopy::copyInto (trusted.getDescriptor(), HelperFolder::get());
}
} // namespace

void runWaitMode (const juce::String& installerPath, const juce::StringArray& processIdArguments)
{
    std::vector<int> processIds;

    for (const auto& argument : processIdArguments)
        if (const auto value = argument.getLargeIntValue(); value != 0)
            processIds.push_back ((int) (juce::uint32) (juce::uint64) value);

    // The package in the user's folder could be swapped during the wait, after any check:
    // the installation uses a copy of this instance's own in its root folder, made now,
    // and only of a file that nobody but the asking user and root can have put there.
    // When there is no copy there is no file under its name, and the installation reports
    // it missing.
    const auto source = juce::File::isAbsolutePath (installerPath)
                            ? juce::File (installerPath)
                            : juce::File::getCurrentWorkingDirectory().getChildFile (installerPath);
    const auto package = copyTrustedPackage (source);

    // Neither the instance nor the logger is destroyed: the process ends from here.
    auto* execution = new DelayedExecution (package);
    execution->run (processIds);

    ::_exit (300);
}
