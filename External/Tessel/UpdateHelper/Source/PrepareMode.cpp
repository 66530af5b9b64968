#include "PrepareMode.h"

#include "Platform/System/SystemRegistry.h"
#include "Platform/Files/TemporaryFolder.h"

#include "Elevation.h"
#include "ExecutableFile.h"
#include "InstanceLinkFolder.h"
#include "LogText.h"
#include "PluginBundle.h"
#include "ProcessTable.h"

#include <juce_events/juce_events.h>

namespace
{
const juce::String productName ("Zelk");
const juce::String registryKey ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelk\\");

juce::String readRegistry (const char* valueName, const juce::String& defaultValue, SystemRegistry::View view)
{
    return SystemRegistry::getValue (registryKey + valueName, defaultValue, view);
}

// A registered folder; only an absolute path names one.
juce::File getFolder (const juce::String& value)
{
    return juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
}

juce::File getChild (const juce::String& folderValue, const char* childName)
{
    const auto folder = getFolder (folderValue);
    return folder == juce::File() ? juce::File() : folder.getChildFile (childName);
}

// The executable's name without its extension, with its last dot-separated part then
// replaced by "lnk" ("Host.x64" gives "Host.lnk"). Put together as text: taken as a path,
// a name such as "." or ".." would step out of the folder and one starting with "~" would
// name a home folder.
juce::String getLinkName (const juce::File& executable)
{
    const auto name = executable.getFileNameWithoutExtension();
    const auto lastDot = name.lastIndexOfChar ('.');
    return (lastDot >= 0 ? name.substring (0, lastDot) : name) + ".lnk";
}
} // namespace

ProcessInfo::ProcessInfo (int processId)
{
    executable = ProcessTable::getExecutable (processId);

    if (executable != juce::File())
        name = executable.getFileName();

    running = ProcessTable::isRunning (processId);
}

bool hasProcessExited (int processId)
{
    return ! ProcessInfo (processId).isRunning();
}

InstanceFinder::InstanceFinder (std::vector<juce::File> candidates)
{
    // A host maps the file under its canonical path; letter case is ignored when comparing,
    // as on the system the product comes from.
    for (const auto& candidate : candidates)
        if (candidate.getFullPathName().isNotEmpty() && candidate.exists())
            if (const auto path = ProcessTable::getCanonicalPath (candidate); path.isNotEmpty())
                modulePaths.add (path);
}

void InstanceFinder::checkProcess (int processId)
{
    juce::StringArray mapped;

    if (! ProcessTable::readMappedFiles (processId, mapped))
        return;

    for (const auto& path : mapped)
    {
        for (const auto& modulePath : modulePaths)
        {
            if (path.equalsIgnoreCase (modulePath))
            {
                pids.push_back (processId);
                return;
            }
        }
    }
}

void InstanceFinder::scanAllProcesses()
{
    for (const auto processId : ProcessTable::getProcessIds())
        if (processId != 0)
            checkProcess (processId);
}

bool InstanceFinder::rescan()
{
    pids.clear();
    scanAllProcesses();
    return ! pids.empty();
}

bool isProductInstalled()
{
    return readRegistry ("InstallLocation", {}, SystemRegistry::View::native).isNotEmpty();
}

std::vector<juce::File> getCandidateModules()
{
    using View = SystemRegistry::View;
    std::vector<juce::File> candidates;

    candidates.push_back (getChild (readRegistry ("InstallLocation", {}, View::native), "Zelk.exe"));

    if (readRegistry ("VStNativeType", "32", View::bits32) == "64")
        if (const auto folder = readRegistry ("VSt32InstallLocation", {}, View::bits32); folder.isNotEmpty())
            candidates.push_back (getChild (folder, "Zelk.dll"));

    candidates.push_back (getChild (readRegistry ("VStNativeInstallLocation", {}, View::native), "Zelk.dll"));

    if (const auto folder = readRegistry ("AAXInstallLocation", {}, View::bits32); folder.isNotEmpty())
    {
        const auto bundle = getChild (folder, "Zelk.aaxplugin");

        if (bundle != juce::File())
            if (const auto file = bundle.getChildFile ("Contents/x64/Zelk.aaxplugin"); file.exists())
                candidates.push_back (file);
    }

    if (const auto folder = readRegistry ("Vst3InstallLocation", {}, View::bits32); folder.isNotEmpty())
        if (const auto location = getFolder (folder); location != juce::File())
            candidates.push_back (PluginBundle::getVst3Library (location));

    return candidates;
}

std::vector<int> findRunningInstances()
{
    const auto candidates = getCandidateModules();

    // Without a private temporary folder the programs are still found and awaited, but no
    // list is written anywhere.
    InstanceLinkFolder instances (TemporaryFolder::getUserFolder());

    if (! instances.isOpen())
        juce::Logger::writeToLog ("No private temporary folder: the programs to close are not listed");

    InstanceFinder finder (candidates);
    finder.rescan();
    const auto processIds = finder.getProcessIds();

    for (const auto processId : processIds)
    {
        const auto executable = ProcessInfo (processId).getExecutable();

        if (executable != juce::File())
            instances.addLink (getLinkName (executable), executable);
    }

    return processIds;
}

int runElevated (const juce::StringArray& parameters)
{
    const auto own = ExecutableFile::getOwn();
    juce::Logger::writeToLog ("Priv escal " + LogText::escape (own.getFullPathName()));

    if (Elevation::startElevated (own, parameters))
    {
        juce::Logger::writeToLog ("Privileged process started");
        return 0;
    }

    juce::Logger::writeToLog ("User decline privilege escalation");
    return -1;
}

int runPrepareMode (const juce::String& installerPath)
{
    juce::Logger::writeToLog ("Interactive");

    if (! isProductInstalled())
    {
        juce::Logger::writeToLog (productName + " doesn't seem to be installed.");
        return -1;
    }

    const auto processIds = findRunningInstances();

    // Each argument is one element of the new instance's argument vector, so the path goes
    // as it is: quotes would become part of it.
    juce::StringArray parameters { "/WAIT", installerPath };

    for (const auto processId : processIds)
    {
        juce::Logger::writeToLog ("Will wait for pid: " + juce::String (processId));
        parameters.add (juce::String (processId));
    }

    const auto elevated = runElevated (parameters);

    juce::Logger::writeToLog ("Done spawning");
    juce::DeletedAtShutdown::deleteAll();
    return elevated == -1 ? -1 : 2;
}
