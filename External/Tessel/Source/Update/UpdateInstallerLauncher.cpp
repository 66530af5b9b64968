#include "UpdateInstallerLauncher.h"

#include "Core/LogLine.h"
#include "Platform/Process/ProcessSpawner.h"
#include "Platform/System/SystemRegistry.h"
#include "Platform/Files/TemporaryFolder.h"

#include <csignal>

// This C library's header declares its functions without C linkage.
extern "C"
{
#include <sys/pidfd.h>
}

#include <unistd.h>

namespace
{
const juce::String registryKey ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelk\\");
}

const char* const UpdateInstallerLauncher::helperFileName = "ZelkUpdateHelper";

juce::File getInstallLocationFile (const juce::String& fileName)
{
    using View = SystemRegistry::View;

    const auto nativeType = SystemRegistry::getValue (registryKey + "VStNativeType", "32", View::bits32);
    const auto view = nativeType == "32" ? View::bits32 : View::bits64;
    const auto location = SystemRegistry::getValue (registryKey + "InstallLocation", {}, view);

    // Only an absolute path names a folder; anything else would resolve against whatever
    // folder the host happens to run in.
    if (! juce::File::isAbsolutePath (location))
        return {};

    return juce::File (location).getChildFile (fileName);
}

//==============================================================================
class UpdateInstallerLauncher::Runner::Pool : public juce::DeletedAtShutdown
{
public:
    ~Pool() override
    {
        // The library is going: no thread of it may outlive it, so every helper still
        // running is ended and its thread joined.
        for (auto& runner : runners)
            runner->endHelper();

        runners.clear();
        clearSingletonInstance();
    }

    Runner* add (std::unique_ptr<Runner> runner)
    {
        runners.push_back (std::move (runner));
        return runners.back().get();
    }

    void remove (Runner* runner)
    {
        const auto found = std::find_if (runners.begin(), runners.end(), [runner] (const auto& item) { return item.get() == runner; });

        if (found == runners.end())
            return;

        // Taken out of the list first: its destruction joins a thread that has ended already.
        const auto removed = std::move (*found);
        runners.erase (found);
    }

    int size() const noexcept { return (int) runners.size(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Pool)

private:
    std::vector<std::unique_ptr<Runner>> runners;
};

JUCE_IMPLEMENT_SINGLETON (UpdateInstallerLauncher::Runner::Pool)

//==============================================================================
namespace
{
// Writes the installer into the empty file made for it. Not File::copyFileTo, which deletes
// the target first and so gives its name up.
bool copyInto (const juce::File& installer, const juce::File& copy)
{
    juce::FileInputStream source (installer);

    if (! source.openedOk())
        return false;

    // Unbuffered, so that every failed write shows in the status without a flush.
    juce::FileOutputStream target (copy, 0);

    if (! target.openedOk() || ! target.setPosition (0) || target.truncate().failed())
        return false;

    const auto size = source.getTotalLength();
    return target.writeFromInputStream (source, -1) == size && target.getStatus().wasOk();
}

// Copies the installer for the helper and makes the runner for the copy; null when the
// copy failed.
UpdateInstallerLauncher::Runner* prepareRunner (const juce::File& installer, const juce::String& signature)
{
    // The copy lives in the user's private temporary folder: the helper installs it with
    // administrator rights, so nobody else may be able to replace it there. It gets a name
    // of its own, so two hand-offs at once never write into one file.
    const auto copy = TemporaryFolder::createFile ("ZelkUpdate", installer.getFileExtension());

    if (copy == juce::File() || ! copyInto (installer, copy))
    {
        // A copy that never reaches the helper is removed by whoever made it.
        copy.deleteFile();
        LogLine ("__cdecl UpdateInstallerLauncher::UpdateInstallerLauncher(const class juce::File &,const class juce::String &)", 2)
            << "Couldn't copy downloaded file";
        return nullptr;
    }

    return UpdateInstallerLauncher::Runner::start (std::make_unique<UpdateInstallerLauncher::Runner> (copy.getFullPathName(), signature));
}
} // namespace

UpdateInstallerLauncher::UpdateInstallerLauncher (const juce::File& installer, const juce::String& signature)
    : runner (prepareRunner (installer, signature))
{
    auto* prepared = runner.getAs<Runner>();

    if (prepared == nullptr)
    {
        // Running the helper with a missing package would only fail at its very last step,
        // after the user was asked to close everything: the hand-off ends here instead,
        // reported through the message loop like any other result.
        juce::MessageManager::callAsync ([self = ObjectPointer (this)]
        {
            if (auto* launcher = self.getAs<UpdateInstallerLauncher>())
                launcher->reportFailure();
        });

        return;
    }

    prepared->finished.connect<&UpdateInstallerLauncher::runnerFinished> (this);
    prepared->startThread();
}

UpdateInstallerLauncher::~UpdateInstallerLauncher() = default;

void UpdateInstallerLauncher::runnerFinished()
{
    const auto* finishedRunner = runner.getAs<Runner>();
    finished.fire (getResultForExitCode (finishedRunner != nullptr ? finishedRunner->getExitCode() : Runner::noHelperExitCode));
}

void UpdateInstallerLauncher::reportFailure()
{
    finished.fire (getResultForExitCode (Runner::noHelperExitCode));
}

UpdateInstallerLauncher::Result UpdateInstallerLauncher::getResultForExitCode (int exitCode)
{
    // 0 never comes from a real preparation: the helper returns it only when it did not
    // understand its arguments, so it is a failure, not a completed update.
    switch (exitCode)
    {
        case 1:
        case 2:     return { Result::applicationsToClose, getInstancesFolder() };
        case -1:    return { Result::canceled, {} };
        default:    return { Result::failed, {} };
    }
}

juce::File UpdateInstallerLauncher::getInstancesFolder()
{
    const auto folder = TemporaryFolder::getUserFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("ZelkInstances");
}

//==============================================================================
UpdateInstallerLauncher::Runner::Runner (const juce::String& installerPathToUse, const juce::String& signatureToUse)
    : juce::Thread ("Updater"),
      installerPath (installerPathToUse),
      signature (signatureToUse)
{
}

UpdateInstallerLauncher::Runner::~Runner()
{
    endHelper();
    waitForThreadToExit (-1);
    cancelPendingUpdate();
}

UpdateInstallerLauncher::Runner* UpdateInstallerLauncher::Runner::start (std::unique_ptr<Runner> runner)
{
    return Pool::getInstance()->add (std::move (runner));
}

int UpdateInstallerLauncher::Runner::getNumRunning()
{
    auto* pool = Pool::getInstanceWithoutCreating();
    return pool != nullptr ? pool->size() : 0;
}

void UpdateInstallerLauncher::Runner::run()
{
    const auto helper = getInstallLocationFile (helperFileName);

    if (helper.getFullPathName().isEmpty() || ! helper.existsAsFile())
    {
        juce::Logger::writeToLog ("Update helper not found!");
        finishWithoutHelper();
        return;
    }

    // Standard streams on /dev/null: a helper that writes a lot can never fill a pipe that
    // nobody reads. No descriptor of the host reaches it.
    const auto child = ProcessSpawner::start (helper, { helper.getFullPathName(), "/PREPARE", installerPath }, {});

    if (child <= 0)
    {
        LogLine ("void __cdecl UpdateInstallerLauncher::Runner::run(void)", 0) << "Couldn't start installer process";
        finishWithoutHelper();
        return;
    }

    {
        const juce::ScopedLock scopedLock (helperLock);
        helperDescriptor = ::pidfd_open (child, 0);

        if (endRequested && helperDescriptor >= 0)
            ::pidfd_send_signal (helperDescriptor, SIGKILL, nullptr, 0);
    }

    const auto status = ProcessSpawner::waitForExit (child);

    {
        const juce::ScopedLock scopedLock (helperLock);

        if (helperDescriptor >= 0)
            ::close (std::exchange (helperDescriptor, -1));
    }

    // The 8-bit exit status: the helper's -1 arrives as 255. A helper killed by a signal, or
    // one whose end could not be read (a host that has its children reaped for it), did not
    // finish its work.
    if (status.kind == ProcessSpawner::ExitStatus::Kind::exited)
        exitCode = status.code == 255 ? -1 : status.code;
    else
        exitCode = abnormalEndExitCode;

    triggerAsyncUpdate();
}

void UpdateInstallerLauncher::Runner::finishWithoutHelper()
{
    // The copy never reached a helper: nobody else will ever read it.
    juce::File (installerPath).deleteFile();
    exitCode = noHelperExitCode;
    triggerAsyncUpdate();
}

void UpdateInstallerLauncher::Runner::endHelper()
{
    const juce::ScopedLock scopedLock (helperLock);
    endRequested = true;

    if (helperDescriptor >= 0)
        ::pidfd_send_signal (helperDescriptor, SIGKILL, nullptr, 0);
}

void UpdateInstallerLauncher::Runner::handleAsyncUpdate()
{
    // Nobody may be connected any more (the card was closed): the result is then dropped.
    finished.fire();

    // The pool lets the runner go on a later turn of the loop, outside its own callback.
    juce::MessageManager::callAsync ([self = ObjectPointer (this)]
    {
        if (auto* pool = Pool::getInstanceWithoutCreating())
            if (auto* finishedRunner = self.getAs<Runner>())
                pool->remove (finishedRunner);
    });
}
