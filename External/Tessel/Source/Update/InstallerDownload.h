#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

#include "Update/UpdateQuery.h"

// The file work of an installer download, apart from the card that shows it: the name and
// place of the file, starting the transfer without making the message thread wait on the
// network, the checksum, and saving into the user's Downloads folder.
struct InstallerDownload
{
    // "file_name" of the reply, or else the last segment of the installer's URL.
    static juce::String getFileName (const UpdateQuery::DownloadInfo& info);

    // Only a plain file name stays inside the folder it is put in: not empty, no path
    // separator, not "." or "..", no control character and no leading dot.
    static bool isAcceptableFileName (const juce::String& name);

    // The user's "Downloads" folder in the home folder; an empty File without a home.
    static juce::File getDownloadsFolder();

    // A new file in the user's private temporary folder with the given extension; an empty
    // File when there is no such folder.
    static juce::File createTemporaryFile (const juce::String& extension);

    // The SHA-256 of the whole file as 64 lower-case hexadecimal digits; the digits of 32
    // zero bytes when the file cannot be read.
    static juce::String getSha256Text (const juce::File& file);

    // Moves the file to the target, creating the target's folder when it is missing and
    // taking a numbered sibling ("name(2).ext") when the target exists. Returns the file
    // it was moved to, or an empty File when the move failed; a failed move leaves nothing
    // at the target.
    static juce::File moveToTarget (const juce::File& file, const juce::File& target);

    // Hands a transfer's calls on to its listener until that listener is detached. The
    // transfer holds it by plain pointer, so it must outlive the transfer.
    class Relay;

    // Starts juce::URL::downloadToFile on a thread of its own: JUCE's transfer connects
    // and waits for the reply's first bytes while it is being created, with no time limit.
    // The task (null when the transfer could not start) is handed to onStarted on the
    // message thread; the caller guards that function against its own end.
    using StartedCallback = std::function<void (std::unique_ptr<juce::URL::DownloadTask>)>;
    static void startTransfer (const juce::URL& url, const juce::File& target,
                               std::shared_ptr<Relay> relay, StartedCallback onStarted);

    // Starter threads that have not yet handed their task over.
    static int getNumStarting();

private:
    class Starter;
};

class InstallerDownload::Relay : public juce::URL::DownloadTaskListener
{
public:
    explicit Relay (juce::URL::DownloadTaskListener& listenerToUse);

    // After this returns, no call reaches the listener any more; a call in progress is
    // waited for.
    void detach();

    void finished (juce::URL::DownloadTask* task, bool success) override;
    void progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

private:
    juce::CriticalSection lock;
    juce::URL::DownloadTaskListener* listener;
};
