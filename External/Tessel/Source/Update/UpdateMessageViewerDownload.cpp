// The update card's download of the installer, its checksum, the hand-off to the update
// helper and the installation result.
#include "UpdateMessageViewer.h"

namespace
{
constexpr int downloadingHeight = 85;
constexpr int statusHeight = 50;

// The least a shown progress bar gets: what a message card's 85 px leave it.
constexpr int minimumProgressBarHeight = 7;
const juce::String installAction ("install_update");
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

    targetFile = InstallerDownload::getTargetFile (InstallerDownload::getDownloadsFolder(), fileName);
    const auto temporaryFile = targetFile == juce::File()
                                   ? juce::File()
                                   : InstallerDownload::createTemporaryFile (juce::File::createFileWithoutCheckingPath (fileName).getFileExtension());

    if (temporaryFile == juce::File())
    {
        showFailure (TRANS ("Couldn't start download."));
        setSize (getWidth(), downloadingHeight);
        return;
    }

    // The message thread never waits on the network: the transfer, the checksum and the move
    // run on the transfer's own thread, which reports back here. The file is the transfer's
    // until it hands a verified one over (tempFile).
    const auto install = downloadInfo.afterDownloadAction == installAction;
    downloadTask = std::make_unique<InstallerDownload::Transfer> (juce::URL (downloadInfo.url), temporaryFile, downloadInfo.sha256,
                                                                  install ? juce::File() : targetFile);
    downloadTask->progressed.connect<&UpdateMessageViewer::progress> (this);
    downloadTask->finished.connect<&UpdateMessageViewer::downloadFinished> (this);
    downloadTask->startThread();

    // As tall as the status, a visible bar and the buttons need.
    setSize (getWidth(), juce::jmax (downloadingHeight, getNeededHeight (minimumProgressBarHeight)));
}

void UpdateMessageViewer::progress (juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    // Without a known length (0, or -1 when the server sends none) the bar stays busy.
    progressBar.setProgress (totalLength > 0 ? (double) bytesDownloaded / (double) totalLength : -1.0);
}

void UpdateMessageViewer::downloadFinished()
{
    using Outcome = InstallerDownload::Transfer::Outcome;
    const juce::Component::SafePointer<UpdateMessageViewer> card (this);

    switch (downloadTask->getOutcome())
    {
        case Outcome::couldNotStart:
            reportCouldNotStart();
            return;

        case Outcome::checksumMismatch:
            reportChecksumMismatch();
            return;

        case Outcome::verified:
            tempFile = downloadTask->takeVerifiedFile();
            juce::Timer::callAfterDelay (100, [card]
            {
                if (auto* viewer = card.getComponent())
                    viewer->startInstallation();
            });
            return;

        case Outcome::saved:
            // Closing destroys the card and the transfer, which is still in its own report.
            targetFile = downloadTask->getSavedFile();
            juce::MessageManager::callAsync ([card]
            {
                if (auto* viewer = card.getComponent())
                    viewer->closeAfterDownload();
            });
            return;

        case Outcome::failed:
        default:
            reportDownloadFailed();
            return;
    }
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

    // A status taller than one line, and the button row below it, stay on the card.
    setCardHeight (juce::jmax (statusHeight, getNeededHeight (0)));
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

    // The whole list when the editor has room for it; otherwise the overlay bounds the card
    // and the list scrolls.
    setCardHeight (juce::jmax (getHeight(), getNeededHeight (instanceList.getPreferredHeight())));
}

void UpdateMessageViewer::setCardHeight (int height)
{
    // The layout follows the shown children, so it is made again also when the size stays.
    if (height == getHeight())
        resized();
    else
        setSize (getWidth(), height);
}
