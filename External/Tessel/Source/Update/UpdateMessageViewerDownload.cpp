// The update card's download of the installer, its checksum, the hand-off to the update
// helper and the installation result.
#include "UpdateMessageViewer.h"

#include "Platform/UrlLauncher.h"

namespace
{
constexpr int downloadingHeight = 85;
constexpr int statusHeight = 50;
constexpr int listMargins = 40;
const juce::String installAction ("install_update");

// Hands one call of the card to the message thread, for as long as the card exists.
void post (juce::Component::SafePointer<UpdateMessageViewer> card, std::function<void (UpdateMessageViewer&)> call)
{
    juce::MessageManager::callAsync ([card, call = std::move (call)]
    {
        if (auto* viewer = card.getComponent())
            call (*viewer);
    });
}
} // namespace

void UpdateMessageViewer::startDownload()
{
    if (downloadInfo.url.isEmpty())
        return;

    skipButton.setVisible (false);
    downloadButton.setVisible (false);

    // The page is gone for the rest of the card's life.
    pageClosed = true;

    if (browser != nullptr)
    {
        browser->setVisible (false);
        browser.reset();
    }

    progressBar.setProgress (-1.0);
    progressBar.setVisible (true);
    statusLabel.setText (TRANS ("Downloading"), juce::dontSendNotification);
    statusLabel.setVisible (true);
    closeButton.setButtonText (TRANS ("Cancel"));

    // The name comes from the server: only a plain file name may become a path in the
    // Downloads folder, for either action.
    const auto fileName = InstallerDownload::getFileName (downloadInfo);

    if (! InstallerDownload::isAcceptableFileName (fileName))
    {
        showFailure (TRANS ("Download failed"));
        return;
    }

    const auto downloads = InstallerDownload::getDownloadsFolder();
    targetFile = downloads == juce::File() ? juce::File() : downloads.getChildFile (fileName);
    tempFile = InstallerDownload::createTemporaryFile (juce::File::createFileWithoutCheckingPath (fileName).getFileExtension());

    if (targetFile == juce::File() || tempFile == juce::File())
    {
        showFailure (TRANS ("Couldn't start download."));
        setSize (getWidth(), downloadingHeight);
        return;
    }

    // The message thread never waits on the network: the transfer is created on a thread of
    // its own and handed back here while the card still exists.
    selfReference = this;
    downloadRelay = std::make_shared<InstallerDownload::Relay> (*this);
    InstallerDownload::startTransfer (juce::URL (downloadInfo.url), tempFile, downloadRelay,
                                      [card = selfReference] (std::unique_ptr<juce::URL::DownloadTask> task)
                                      {
                                          if (auto* viewer = card.getComponent())
                                              viewer->downloadStarted (std::move (task));
                                      });

    setSize (getWidth(), downloadingHeight);
}

void UpdateMessageViewer::downloadStarted (std::unique_ptr<juce::URL::DownloadTask> task)
{
    if (task == nullptr)
    {
        reportCouldNotStart();
        return;
    }

    downloadTask = std::move (task);
}

void UpdateMessageViewer::progress (juce::URL::DownloadTask*, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    post (selfReference, [bytesDownloaded, totalLength] (UpdateMessageViewer& viewer) { viewer.setProgress (bytesDownloaded, totalLength); });
}

void UpdateMessageViewer::setProgress (juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    // Without a known length (0, or -1 when the server sends none) the bar stays busy.
    progressBar.setProgress (totalLength > 0 ? (double) bytesDownloaded / (double) totalLength : -1.0);
}

void UpdateMessageViewer::finished (juce::URL::DownloadTask* task, bool success)
{
    const auto card = selfReference;

    // JUCE's transfer on this system starts even when no connection comes about; it then
    // ends without any reply status.
    if (task == nullptr || (! success && task->statusCode() == 0))
    {
        post (card, [] (UpdateMessageViewer& viewer) { viewer.reportCouldNotStart(); });
        return;
    }

    if (! success || task->statusCode() != 200)
    {
        post (card, [] (UpdateMessageViewer& viewer) { viewer.reportDownloadFailed(); });
        return;
    }

    if (InstallerDownload::getSha256Text (tempFile) != downloadInfo.sha256)
    {
        post (card, [] (UpdateMessageViewer& viewer) { viewer.reportChecksumMismatch(); });
        tempFile.deleteFile();
        return;
    }

    if (downloadInfo.afterDownloadAction == installAction)
    {
        post (card, [card] (UpdateMessageViewer&)
        {
            juce::Timer::callAfterDelay (100, [card]
            {
                if (auto* viewer = card.getComponent())
                    viewer->startInstallation();
            });
        });
        return;
    }

    const auto saved = InstallerDownload::moveToTarget (tempFile, targetFile);

    if (saved == juce::File())
    {
        post (card, [] (UpdateMessageViewer& viewer) { viewer.reportDownloadFailed(); });
        return;
    }

    targetFile = saved;
    UrlLauncher::showFolder (saved.getParentDirectory());
    post (card, [] (UpdateMessageViewer& viewer) { viewer.closeAfterDownload(); });
}

void UpdateMessageViewer::reportCouldNotStart()
{
    showFailure (TRANS ("Couldn't start download."));
    setSize (getWidth(), downloadingHeight);
}

void UpdateMessageViewer::reportDownloadFailed()
{
    showFailure (TRANS ("Download failed"));
}

void UpdateMessageViewer::reportChecksumMismatch()
{
    showFailure (TRANS ("Download checksums don't match"));
}

void UpdateMessageViewer::closeAfterDownload()
{
    close();
}

void UpdateMessageViewer::startInstallation()
{
    progressBar.setProgress (-1.0);
    closeButton.setEnabled (false);
    statusLabel.setText ("Preparing Installation...", juce::dontSendNotification);
    downloadTask.reset();

    auto previous = std::exchange (installerLauncher, std::make_unique<UpdateInstallerLauncher> (tempFile, downloadInfo.signature));
    previous.reset();

    installerLauncher->finished.connect<&UpdateMessageViewer::installerFinished> (this);
}

void UpdateMessageViewer::showStatus (const juce::String& text, const juce::String& buttonText)
{
    statusLabel.setText (text, juce::dontSendNotification);
    progressBar.setVisible (false);
    statusLabel.setVisible (true);

    if (buttonText.isNotEmpty())
        closeButton.setButtonText (buttonText);

    setCardHeight (statusHeight);
}

void UpdateMessageViewer::showFailure (const juce::String& text)
{
    showStatus (text, TRANS ("Close"));
}

void UpdateMessageViewer::installerFinished (const UpdateInstallerLauncher::Result& result)
{
    closeButton.setEnabled (true);

    switch (result.status)
    {
        case UpdateInstallerLauncher::Result::completed:
            showStatus (TRANS ("Update completed"), TRANS ("Close"));
            return;

        case UpdateInstallerLauncher::Result::canceled:
            showFailure (TRANS ("Update canceled"));
            return;

        case UpdateInstallerLauncher::Result::applicationsToClose:
            break;

        default:
            showFailure (TRANS ("Update failed"));
            return;
    }

    const auto numEntries = result.instancesFolder.getFullPathName().isEmpty()
                                ? 0
                                : result.instancesFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");

    instanceList.setFolder (result.instancesFolder);
    closeButton.setButtonText (TRANS ("Ok"));
    progressBar.setVisible (false);
    instanceList.setVisible (true);

    statusLabel.setText (numEntries == 0 ? TRANS ("Please close all applications running Zelk")
                                         : TRANS ("Please close the following applications to complete the installation"),
                         juce::dontSendNotification);

    const auto wanted = juce::roundToInt ((double) instanceList.getPreferredHeight() + statusLabel.getHeight()
                                          + listMargins + closeButton.getHeight());
    setCardHeight (juce::jmax (getHeight(), wanted));
}

void UpdateMessageViewer::setCardHeight (int height)
{
    // The layout follows the shown children, so it is made again also when the size stays.
    if (height == getHeight())
        resized();
    else
        setSize (getWidth(), height);
}
