#include "SilentInstallation.h"

#include "HelperFolder.h"
#include "LogText.h"
#include "PackageCopy.h"
#include "PackageInstaller.h"

void runInstaller (const juce::String& installerPath)
{
    juce::Logger::writeToLog ("Running installer...");

    const auto startTime = juce::Time::currentTimeMillis();

    if (PackageInstaller::install (juce::File (installerPath)))
    {
        const auto seconds = (juce::Time::currentTimeMillis() - startTime) / 1000;
        juce::Logger::writeToLog ("Installation completed in " + juce::String (seconds) + " seconds.");
    }
    else
    {
        juce::Logger::writeToLog ("Installation failed!");
    }
}

int runPerformMode (const juce::String& installerPath)
{
    const auto installer = installerPath.isEmpty() ? juce::File()
                         : juce::File::isAbsolutePath (installerPath) ? juce::File (installerPath)
                         : juce::File::getCurrentWorkingDirectory().getChildFile (installerPath);

    juce::Logger::writeToLog ("About to install: " + LogText::escape (installerPath));

    if (installer.getFullPathName().isEmpty() || ! installer.exists())
    {
        juce::Logger::writeToLog ("Installer file doesn't exist");
        return -1;
    }

    runInstaller (installer.getFullPathName());

    // The waiting instance's copy has served its purpose; any other package is the user's.
    if (HelperFolder::runsAsAdministrator() && PackageCopy::isCopyIn (installer, HelperFolder::get()))
        installer.deleteFile();

    return 0;
}
