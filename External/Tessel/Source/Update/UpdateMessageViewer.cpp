#include "UpdateMessageViewer.h"

#include "Core/ScopedAction.h"
#include "Core/SharedSettings.h"
#include "LookAndFeel/TesselColours.h"
#include "Platform/UrlLauncher.h"
#include "Platform/WebRequestStream.h"

namespace
{
constexpr int gap = 10;
constexpr int buttonRowHeight = 30;
constexpr int releaseNotesRowHeight = 24;
constexpr int statusRowHeight = 20;
constexpr int cardMargin = 10;
constexpr int messageCardMargin = 4;
constexpr juce::int64 messageCardColour = 0xff1e1e1e;
} // namespace

//==============================================================================
UpdateMessageViewer::UpdateMessageViewer (const juce::String& pageUrlToShow, const juce::StringArray& whitelistToUse)
    : pageUrl (pageUrlToShow),
      whitelist (whitelistToUse)
{
    auto titleFont = titleLabel.getFont();
    titleLabel.setFont (titleFont.boldened().withHeight (titleFont.getHeight() * 1.3f));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setText (TRANS ("Update available"), juce::dontSendNotification);

    skipButton.setButtonText (TRANS ("Skip this version"));
    closeButton.setButtonText (TRANS ("Close"));
    releaseNotesButton.setButtonText (TRANS ("View release notes"));
    downloadButton.setButtonText (TRANS ("Download"));

    downloadButton.setColour (juce::TextButton::buttonColourId, TesselColours::accent);
    downloadButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    skipButton.setAlpha (0.6f);
    releaseNotesButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    releaseNotesButton.setColour (juce::TextButton::textColourOffId, TesselColours::link);

    addChildComponent (titleLabel);
    addChildComponent (skipButton);
    addAndMakeVisible (closeButton);
    addChildComponent (releaseNotesButton);
    addChildComponent (downloadButton);
    addChildComponent (progressBar);
    addChildComponent (instanceList);
    addChildComponent (statusLabel);

    closeButton.clicked.connect<&UpdateMessageViewer::close> (this);
    skipButton.clicked.connect<&UpdateMessageViewer::skipThisVersion> (this);
    releaseNotesButton.clicked.connect<&UpdateMessageViewer::openReleaseNotes> (this);
    downloadButton.clicked.connect<&UpdateMessageViewer::startDownload> (this);

    setSize (400, 300);
}

UpdateMessageViewer::~UpdateMessageViewer()
{
    // No call of the transfer reaches the card from here on; the transfer ends with its
    // task, and then nothing writes the temporary file any more.
    if (downloadRelay != nullptr)
        downloadRelay->detach();

    downloadTask.reset();
    tempFile.deleteFile();
}

//==============================================================================
std::shared_ptr<UpdateMessageViewer::FutureMessageDialog> UpdateMessageViewer::showUpdate (const UpdateQuery::VersionInfo& versionInfo,
                                                                                           OverlayHost& host,
                                                                                           juce::PropertiesFile* settingsFile)
{
    auto notice = std::make_shared<FutureMessageDialog>();
    auto callback = [versionInfo, &host, settingsFile] (bool loadedOk)
    {
        openUpdateViewer (loadedOk, versionInfo, host, settingsFile);
    };

    auto testLoad = std::make_shared<TestLoad> (juce::URL (versionInfo.releaseNotes), std::move (callback));
    notice->setTestLoad (testLoad);
    testLoad->startThread();
    return notice;
}

std::shared_ptr<UpdateMessageViewer::FutureMessageDialog> UpdateMessageViewer::showMessage (const UpdateQuery::Message& message,
                                                                                            OverlayHost& host)
{
    auto notice = std::make_shared<FutureMessageDialog>();
    auto callback = [message, &host] (bool loadedOk)
    {
        openMessageViewer (loadedOk, message, host);
    };

    auto testLoad = std::make_shared<TestLoad> (juce::URL (message.url), std::move (callback));
    notice->setTestLoad (testLoad);
    testLoad->startThread();
    return notice;
}

void UpdateMessageViewer::openUpdateViewer (bool loadedOk, const UpdateQuery::VersionInfo& versionInfo,
                                            OverlayHost& host, juce::PropertiesFile* settingsFile)
{
    if (! loadedOk)
        return;

    auto card = std::make_unique<UpdateMessageViewer> (versionInfo.releaseNotes, versionInfo.whitelist);
    card->closeButton.setButtonText (TRANS ("Remind me later"));
    card->skipButton.setVisible (true);
    card->setDownloadInfo (versionInfo.download);
    card->version = versionInfo.version;
    card->settings = settingsFile;
    card->resized();
    host.showOverlay (std::move (card));
}

void UpdateMessageViewer::openMessageViewer (bool loadedOk, const UpdateQuery::Message& message, OverlayHost& host)
{
    if (! loadedOk)
        return;

    auto card = std::make_unique<UpdateMessageViewer> (message.url, message.whitelist);
    card->messageMode = true;
    card->setSize (messageCardSize, messageCardSize);
    card->getProperties().set ("cardBackground", messageCardColour);
    card->closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    card->closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff).withAlpha ((juce::uint8) 0xb2));
    card->setDownloadInfo (message.download);
    card->resized();
    host.showOverlay (std::move (card));
}

//==============================================================================
bool UpdateMessageViewer::isCompact() const
{
    return getWidth() < compactWidthLimit;
}

bool UpdateMessageViewer::isBusy() const
{
    return progressBar.isVisible() || instanceList.isVisible();
}

void UpdateMessageViewer::updatePageView (bool shouldShowPage)
{
    if (! shouldShowPage || pageClosed)
    {
        browser.reset();
        return;
    }

    if (browser != nullptr || pageViewPending || ! isShowing())
        return;

    // A card is laid out several times while it is put on screen (first at its own size,
    // then fitted into the editor); the view is built once that has settled, and only when
    // the card still shows the page then. Building one costs a child process.
    pageViewPending = true;

    juce::MessageManager::callAsync ([card = juce::Component::SafePointer<UpdateMessageViewer> (this)]
    {
        if (card == nullptr)
            return;

        card->pageViewPending = false;

        if (card->isShowingPage() && card->isShowing() && card->browser == nullptr)
        {
            card->browser = std::make_unique<SimpleWebBrowserComponent> (card->whitelist, card->pageUrl);
            card->addAndMakeVisible (*card->browser);
            const juce::StringArray headers ("Accept: text/html");
            card->browser->goToURL (card->pageUrl, &headers, nullptr);
            card->resized();
        }
    });
}

bool UpdateMessageViewer::isShowingPage() const
{
    return ! pageClosed && ! isBusy() && (messageMode || ! isCompact());
}

void UpdateMessageViewer::parentHierarchyChanged()
{
    resized();
}

void UpdateMessageViewer::visibilityChanged()
{
    resized();
}

void UpdateMessageViewer::resized()
{
    const auto busy = isBusy();
    const auto compact = ! messageMode && isCompact();

    if (busy)
    {
        titleLabel.setVisible (false);
        releaseNotesButton.setVisible (false);
        updatePageView (false);
    }
    else
    {
        updatePageView (isShowingPage());
        titleLabel.setVisible (compact);
        releaseNotesButton.setVisible (compact && pageUrl.isNotEmpty());

        if (compact)
        {
            skipButton.setButtonText (TRANS ("Skip"));

            if (downloadButton.isVisible())
                closeButton.setButtonText (TRANS ("Later"));
        }
    }

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;
    using Px = juce::Grid::Px;

    juce::Grid grid;
    grid.rowGap = Px (gap);
    grid.columnGap = Px (gap);

    const auto numColumns = 1 + (downloadButton.isVisible() ? 1 : 0) + (skipButton.isVisible() ? 1 : 0);

    for (int i = 0; i < numColumns; ++i)
        grid.templateColumns.add (Track (Fr (3)));

    int row = 1;

    const auto addRow = [&] (juce::Component& component, Track height)
    {
        grid.templateRows.add (height);
        grid.items.add (juce::GridItem (component).withArea (row, 1, row + 1, numColumns + 1));
        ++row;
    };

    if (isShowingPage())
    {
        // The page's row stays while its view is being built (or off screen, never built).
        if (browser != nullptr)
        {
            addRow (*browser, Track (Fr (1)));
        }
        else
        {
            grid.templateRows.add (Track (Fr (1)));
            ++row;
        }
    }
    else
    {
        if (titleLabel.isVisible())
            addRow (titleLabel, Track (Px (titleLabel.getFont().getHeight() + 8.0f)));

        if (releaseNotesButton.isVisible())
            addRow (releaseNotesButton, Track (Px (releaseNotesRowHeight)));

        if (statusLabel.isVisible())
            addRow (statusLabel, Track (Px (statusRowHeight)));

        if (progressBar.isVisible())
            addRow (progressBar, Track (Fr (1)));
        else if (instanceList.isVisible())
            addRow (instanceList, Track (Fr (1)));
    }

    grid.templateRows.add (Track (Px (buttonRowHeight)));
    int column = 1;

    for (auto* button : { &skipButton, &closeButton, &downloadButton })
        if (button->isVisible())
        {
            grid.items.add (juce::GridItem (*button).withArea (row, column, row + 1, column + 1));
            ++column;
        }

    const auto margin = messageMode ? messageCardMargin : cardMargin;
    auto area = getLocalBounds();
    area.setBounds (margin, margin, juce::jmax (0, area.getWidth() - 2 * margin), juce::jmax (0, area.getHeight() - 2 * margin));
    grid.performLayout (area);

    if (compact && ! busy)
    {
        const auto withReleaseNotes = releaseNotesButton.isVisible();
        const auto height = (int) ((int) titleLabel.getFont().getHeight() + 2 * cardMargin + 8 + buttonRowHeight
                                   + (withReleaseNotes ? releaseNotesRowHeight : 0) + gap * (withReleaseNotes ? 2 : 1));

        if (height != getHeight())
            setSize (getWidth(), height);
    }
}

void UpdateMessageViewer::setDownloadInfo (const UpdateQuery::DownloadInfo& info)
{
    downloadInfo = info;

    if (info.url.isNotEmpty() && info.sha256.isNotEmpty())
        downloadButton.setVisible (true);
}

void UpdateMessageViewer::close()
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (auto* dialog = dynamic_cast<OverlayModalDialog*> (parent))
        {
            dialog->dismiss();
            return;
        }
    }
}

void UpdateMessageViewer::skipThisVersion()
{
    if (settings == nullptr)
        return;

    // Written under the settings lock on a fresh copy, so another instance's keys stay.
    SharedSettings::setValue (*settings, skipVersionKey, version);
    close();
}

int UpdateMessageViewer::getSkippedVersion (const juce::PropertiesFile* settingsFile)
{
    if (settingsFile == nullptr)
        return 0;

    juce::PropertiesFile::Options readOnly;
    readOnly.doNotSave = true;
    const juce::PropertiesFile fresh (settingsFile->getFile(), readOnly);
    return fresh.getIntValue (skipVersionKey, 0);
}

void UpdateMessageViewer::openReleaseNotes()
{
    if (pageUrl.isNotEmpty())
        UrlLauncher::open (pageUrl, UrlLauncher::webSchemes);
}

//==============================================================================
UpdateMessageViewer::SimpleWebBrowserComponent::SimpleWebBrowserComponent (const juce::StringArray& patternsToAllow,
                                                                           const juce::String& pageToAllow)
    : juce::WebBrowserComponent (juce::WebBrowserComponent::Options()),
      allowedUrls (patternsToAllow)
{
    // The framework's browser loads about:blank while it is hidden.
    allowedUrls.add ("about:blank");
    allowedUrls.add (pageToAllow);
}

UpdateMessageViewer::SimpleWebBrowserComponent::~SimpleWebBrowserComponent() = default;

bool UpdateMessageViewer::SimpleWebBrowserComponent::isAllowed (const juce::StringArray& patterns, const juce::String& address)
{
    for (const auto& pattern : patterns)
        if (address.matchesWildcard (pattern, false))
            return true;

    return false;
}

bool UpdateMessageViewer::SimpleWebBrowserComponent::pageAboutToLoad (const juce::String& newUrl)
{
    if (isAllowed (allowedUrls, newUrl))
        return true;

    UrlLauncher::open (newUrl, UrlLauncher::webSchemes);
    return false;
}

//==============================================================================
UpdateMessageViewer::TestLoad::TestLoad (const juce::URL& urlToTest, std::function<void (bool)> callbackToUse)
    : juce::Thread ("UrlTestLoad"),
      url (urlToTest),
      callback (std::move (callbackToUse))
{
}

UpdateMessageViewer::TestLoad::~TestLoad()
{
    stop();
    cancelPendingUpdate();
}

void UpdateMessageViewer::TestLoad::run()
{
    WebRequestStream request (url, connectionTimeoutMilliseconds, numRedirectsToFollow);

    if (! canceller.begin (request))
        return;

    // Declared after the request, so it is withdrawn before the request goes.
    const ScopedAction withdrawRequest ([this] { canceller.end(); });

    // Only the status matters: the body is not read.
    loadedOk = request.connect() && request.getStatusCode() == 200;
    triggerAsyncUpdate();
}

void UpdateMessageViewer::TestLoad::handleAsyncUpdate()
{
    if (callback)
        callback (loadedOk);

    finished.fire();
}

void UpdateMessageViewer::TestLoad::stop()
{
    signalThreadShouldExit();

    // Cancelling ends a connect that waits on a stalled server at once, so the thread never
    // has to be killed.
    canceller.cancel();

    stopThread (stopTimeoutMilliseconds);
}

//==============================================================================
UpdateMessageViewer::FutureMessageDialog::~FutureMessageDialog()
{
    if (testLoad != nullptr)
    {
        testLoad->stop();
        testLoad.reset();
    }
}

void UpdateMessageViewer::FutureMessageDialog::setTestLoad (std::shared_ptr<TestLoad> newTestLoad)
{
    testLoad = std::move (newTestLoad);

    if (testLoad != nullptr)
        testLoad->finished.connect<&FutureMessageDialog::testLoadFinished> (this);
}

void UpdateMessageViewer::FutureMessageDialog::testLoadFinished()
{
    // This runs inside the check's own async update, which must not destroy it.
    juce::MessageManager::callAsync ([notice = ObjectPointer (this)]
    {
        if (auto* self = notice.getAs<FutureMessageDialog>())
            self->releaseTestLoad();
    });
}

void UpdateMessageViewer::FutureMessageDialog::releaseTestLoad()
{
    testLoad.reset();
}
