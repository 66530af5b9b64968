#include "InstallerDownload.h"

#include "Platform/TemporaryFolder.h"

juce::String InstallerDownload::getFileName (const UpdateQuery::DownloadInfo& info)
{
    if (info.fileName.isNotEmpty())
        return info.fileName;

    return juce::URL (info.url).getFileName();
}

bool InstallerDownload::isAcceptableFileName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.containsAnyOf ("/\\"))
        return false;

    for (const auto character : name)
        if (character < 0x20 || (character >= 0x7f && character <= 0x9f))
            return false;

    return true;
}

juce::File InstallerDownload::getDownloadsFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (home.getFullPathName().isEmpty())
        return {};

    return home.getChildFile ("Downloads");
}

juce::File InstallerDownload::createTemporaryFile (const juce::String& extension)
{
    // The user's private folder, not a shared /tmp: the checked file is later handed to a
    // program that installs it with administrator rights.
    const auto folder = TemporaryFolder::getUserFolder();

    if (folder == juce::File())
        return {};

    return folder.getNonexistentChildFile ("ZelkDownload", extension, false);
}

juce::String InstallerDownload::getSha256Text (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return juce::String::repeatedString ("0", 64);

    return juce::SHA256 (stream).toHexString();
}

juce::File InstallerDownload::moveToTarget (const juce::File& file, const juce::File& target)
{
    if (target.getFullPathName().isEmpty())
        return {};

    // A fresh account may have no Downloads folder yet.
    if (! target.getParentDirectory().createDirectory())
        return {};

    const auto destination = target.exists() ? target.getNonexistentSibling (true) : target;

    // JUCE renames, or copies and removes the copy again when the copy fails.
    return file.moveFileTo (destination) ? destination : juce::File();
}

//==============================================================================
InstallerDownload::Relay::Relay (juce::URL::DownloadTaskListener& listenerToUse)
    : listener (&listenerToUse)
{
}

void InstallerDownload::Relay::detach()
{
    const juce::ScopedLock scopedLock (lock);
    listener = nullptr;
}

void InstallerDownload::Relay::finished (juce::URL::DownloadTask* task, bool success)
{
    const juce::ScopedLock scopedLock (lock);

    if (listener != nullptr)
        listener->finished (task, success);
}

void InstallerDownload::Relay::progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    const juce::ScopedLock scopedLock (lock);

    if (listener != nullptr)
        listener->progress (task, bytesDownloaded, totalLength);
}

//==============================================================================
class InstallerDownload::Starter : public juce::Thread
{
public:
    // Keeps the starters until they have handed their task over. When the library shuts
    // down, those still connecting are waited for: their thread runs the library's code.
    class Pool : public juce::DeletedAtShutdown
    {
    public:
        ~Pool() override
        {
            starters.clear();
            clearSingletonInstance();
        }

        void add (std::unique_ptr<Starter> starter)
        {
            starters.push_back (std::move (starter));
            starters.back()->startThread();
        }

        void remove (Starter* starter)
        {
            const auto found = std::find_if (starters.begin(), starters.end(), [starter] (const auto& item) { return item.get() == starter; });

            if (found != starters.end())
            {
                const auto removed = std::move (*found);
                starters.erase (found);
            }
        }

        int size() const noexcept { return (int) starters.size(); }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Pool)

    private:
        std::vector<std::unique_ptr<Starter>> starters;
    };

    Starter (const juce::URL& urlToUse, const juce::File& targetToUse, std::shared_ptr<Relay> relayToUse, StartedCallback callback)
        : juce::Thread ("DownloadStart"),
          url (urlToUse),
          target (targetToUse),
          relay (std::move (relayToUse)),
          onStarted (std::move (callback))
    {
    }

    ~Starter() override
    {
        waitForThreadToExit (-1);
    }

    void run() override
    {
        // The task calls the relay from its own thread, so the relay must outlive it: the
        // hand-over holds both, the relay declared first so that it goes last.
        struct Handover
        {
            std::shared_ptr<Relay> relay;
            std::unique_ptr<juce::URL::DownloadTask> task;
        };

        auto handover = std::make_shared<Handover>();
        handover->relay = relay;
        handover->task = url.downloadToFile (target, juce::URL::DownloadTaskOptions().withListener (relay.get()));

        // Without a message loop the lambda is dropped here, and the task with it.
        juce::MessageManager::callAsync ([handover, callback = onStarted, self = this]
        {
            callback (std::move (handover->task));

            if (auto* pool = Pool::getInstanceWithoutCreating())
                pool->remove (self);
        });
    }

private:
    juce::URL url;
    const juce::File target;
    const std::shared_ptr<Relay> relay;
    const StartedCallback onStarted;
};

JUCE_IMPLEMENT_SINGLETON (InstallerDownload::Starter::Pool)

void InstallerDownload::startTransfer (const juce::URL& url, const juce::File& target,
                                       std::shared_ptr<Relay> relay, StartedCallback onStarted)
{
    Starter::Pool::getInstance()->add (std::make_unique<Starter> (url, target, std::move (relay), std::move (onStarted)));
}

int InstallerDownload::getNumStarting()
{
    auto* pool = Starter::Pool::getInstanceWithoutCreating();
    return pool != nullptr ? pool->size() : 0;
}
