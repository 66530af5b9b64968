/*
 * Shows an update or server-message card only after a background check finds that its page answers
 * with status 200. showUpdate and showMessage start a TestLoad, which the returned
 * FutureMessageDialog owns; the TestLoad's callback builds the card and hands it to the host. Each
 * layout pass runs showChildrenOfState, which picks the visible children from the card's state,
 * and makeRows, which turns them into rows of fixed or flexible height. The web view is created
 * lazily and asynchronously, only while the card is on screen in a form that shows the page. A
 * compact update card resizes itself to its content. A skipped version is written to and read from
 * the shared settings file.
 */
#include "UpdateMessageViewer.h"

#include "Platform/Files/SharedSettings.h"
#include "LookAndFeel/TesselColours.h"
#include "Platform/Desktop/UrlLauncher.h"
#include "Platform/Http/WebRequestStream.h"

#include <charconv>
#include <string>

namespace
{
// Pixel sizes for the layout; the compact values apply only to update cards narrower than
// compactWidthLimit, and message cards use messageCardMargin.
constexpr int gap = 10;
constexpr int buttonRowHeight = 30;
constexpr int releaseNotesRowHeight = 24;
constexpr int statusRowHeight = 20;
constexpr int cardMargin = 10;
constexpr int compactCardMargin = 0;
constexpr int compactGap = 6;
constexpr int messageCardMargin = 4;
// An ARGB value, stored as an int64 because it goes into the component's property set under
// "cardBackground".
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

    // Everything except the close button starts hidden; later state changes make them visible, and
    // isBusy and makeRows both read that visibility.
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

    // openUpdateViewer keeps this 400 by 300 size; openMessageViewer replaces it with its square
    // size.
    setSize (400, 300);
}

UpdateMessageViewer::~UpdateMessageViewer()
{
    // Ending the transfer cancels its request and removes its file; a verified file it
    // handed over is the card's.
    downloadTask.reset();
    tempFile.deleteFile();
}

//==============================================================================
std::shared_ptr<UpdateMessageViewer::FutureMessageDialog> UpdateMessageViewer::showUpdate (const UpdateQuery::VersionInfo& versionInfo,
                                                                                           OverlayHost& host,
                                                                                           juce::PropertiesFile* settingsFile)
{
    // The notice holds the check through a shared_ptr, so dropping the returned pointer can end
    // the check before any card appears.
    auto notice = std::make_shared<FutureMessageDialog>();
    // The host is captured by reference, so it must outlive the check; versionInfo is copied
    // because the callback runs later on the message thread.
    auto callback = [versionInfo, &host, settingsFile] (bool loadedOk)
    {
        openUpdateViewer (loadedOk, versionInfo, host, settingsFile);
    };

    auto testLoad = std::make_shared<TestLoad> (juce::URL (versionInfo.releaseNotes), std::move (callback));
    notice->setTestLoad (testLoad);
    // The thread starts only after setTestLoad has connected finished, so the notice cannot miss
    // the check's end.
    testLoad->startThread();
    return notice;
}

std::shared_ptr<UpdateMessageViewer::FutureMessageDialog> UpdateMessageViewer::showMessage (const UpdateQuery::Message& message,
                                                                                            OverlayHost& host)
{
    auto notice = std::make_shared<FutureMessageDialog>();
    // Same flow as showUpdate, except there is no settings file, because message cards have no
    // skip button.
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
    // If the page did not answer with 200, no card is made at all.
    if (! loadedOk)
        return;

    auto card = std::make_unique<UpdateMessageViewer> (versionInfo.releaseNotes, versionInfo.whitelist);
    // In the compact form, showChildrenOfState may later shorten this label to "Later".
    card->closeButton.setButtonText (TRANS ("Remind me later"));
    card->skipButton.setVisible (true);
    // Shows the download button only when the info carries both a URL and a SHA-256.
    card->setDownloadInfo (versionInfo.download);
    card->version = versionInfo.version;
    card->settings = settingsFile;
    // The setters above change visibility but do not relayout, so the card is laid out here before
    // the host receives it.
    card->resized();
    host.showOverlay (std::move (card));
}

void UpdateMessageViewer::openMessageViewer (bool loadedOk, const UpdateQuery::Message& message, OverlayHost& host)
{
    if (! loadedOk)
        return;

    auto card = std::make_unique<UpdateMessageViewer> (message.url, message.whitelist);
    // In message mode the card is never compact, so it always shows the page unless it is busy.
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
    // For example, a width of 300 is compact and a width of 360 is not.
    return getWidth() < compactWidthLimit;
}

bool UpdateMessageViewer::isBusy() const
{
    // Busy means a download is in progress or the list of programs to close is visible; both
    // replace the page and the title.
    return progressBar.isVisible() || instanceList.isVisible();
}

void UpdateMessageViewer::updatePageView (bool shouldShowPage)
{
    // Once the page should not show, or has been closed for good, any existing view is destroyed
    // at once.
    if (! shouldShowPage || pageClosed)
    {
        browser.reset();
        return;
    }

    // At most one build is pending at a time, and a card that is not showing builds nothing until
    // it is showing.
    if (browser != nullptr || pageViewPending || ! isShowing())
        return;

    // A card is laid out several times while it is put on screen (first at its own size,
    // then fitted into the editor); the view is built once that has settled, and only when
    // the card still shows the page then. Building one costs a child process.
    pageViewPending = true;

    // The SafePointer turns to null if the card is deleted before the call runs.
    juce::MessageManager::callAsync ([card = juce::Component::SafePointer<UpdateMessageViewer> (this)]
    {
        if (card == nullptr)
            return;

        card->pageViewPending = false;

        // The state is checked again because layouts in the meantime may have made the card
        // compact, busy or hidden.
        if (card->isShowingPage() && card->isShowing() && card->browser == nullptr)
        {
            card->browser = std::make_unique<SimpleWebBrowserComponent> (card->whitelist, card->pageUrl);
            card->addAndMakeVisible (*card->browser);
            const juce::StringArray headers ("Accept: text/html");
            card->browser->goToURL (card->pageUrl, &headers, nullptr);
            // The relayout places the new view in the page's flexible row.
            card->resized();
        }
    });
}

bool UpdateMessageViewer::isShowingPage() const
{
    // A full card is either a message card or an update card that is at least compactWidthLimit
    // wide.
    return ! pageClosed && ! isBusy() && (messageMode || ! isCompact());
}

void UpdateMessageViewer::parentHierarchyChanged()
{
    // Being added to or removed from the screen changes isShowing, which decides whether the page
    // view is built.
    resized();
}

void UpdateMessageViewer::visibilityChanged()
{
    resized();
}

void UpdateMessageViewer::showChildrenOfState()
{
    // Only update cards can be compact.
    const auto compact = ! messageMode && isCompact();

    if (isBusy())
    {
        titleLabel.setVisible (false);
        releaseNotesButton.setVisible (false);
        updatePageView (false);
    }
    else
    {
        updatePageView (isShowingPage());
        // The title and the release-notes button appear only in the compact form, where they
        // replace the page.
        titleLabel.setVisible (compact);
        // The release-notes button needs a page URL to open.
        releaseNotesButton.setVisible (compact && pageUrl.isNotEmpty());

        if (compact)
        {
            skipButton.setButtonText (TRANS ("Skip"));

            // "Later" is used only when a download is offered; otherwise the close button keeps
            // its text.
            if (downloadButton.isVisible())
                closeButton.setButtonText (TRANS ("Later"));
        }
    }

    // Made once, the first time the list is visible; passing false means the viewport does not own
    // the list, which is a member of the card.
    if (instanceList.isVisible() && instanceViewport == nullptr)
    {
        instanceViewport = std::make_unique<juce::Viewport>();
        instanceViewport->setScrollBarsShown (true, false);
        instanceViewport->setViewedComponent (&instanceList, false);
        addAndMakeVisible (*instanceViewport);
    }
}

void UpdateMessageViewer::resized()
{
    // Read before showChildrenOfState, which does not change the progress bar or the list, so busy
    // stays valid.
    const auto busy = isBusy();
    const auto compact = ! messageMode && isCompact();
    showChildrenOfState();

    const auto margin = getMargin();
    auto area = getLocalBounds();
    // Clamped at 0 so a card smaller than twice its margin gets an empty area instead of a
    // negative one.
    area.setBounds (margin, margin, juce::jmax (0, area.getWidth() - 2 * margin), juce::jmax (0, area.getHeight() - 2 * margin));

    const auto rows = makeRows (area.getWidth());
    const auto rowGap = getGap();
    // The gaps between rows; three rows with a gap of 10 give 20, and the fixed row heights are
    // added below.
    int fixedHeight = rowGap * juce::jmax (0, (int) rows.size() - 1);
    int numFlexible = 0;

    for (const auto& row : rows)
    {
        fixedHeight += row.height;
        numFlexible += row.flexible ? 1 : 0;
    }

    // Leftover height is split evenly between flexible rows by integer division; for example, an
    // area 280 high with one 30 px button row and a 10 px gap leaves 240 for a single flexible
    // row.
    const auto flexibleHeight = numFlexible > 0 ? juce::jmax (0, area.getHeight() - fixedHeight) / numFlexible : 0;

    for (const auto& row : rows)
    {
        auto rowArea = area.removeFromTop (row.flexible ? flexibleHeight : row.height);
        area.removeFromTop (rowGap);

        // Side by side in equal widths, as the buttons of one row are.
        const auto count = (int) row.components.size();
        // For example, a row 380 wide holding three buttons with a gap of 10 gives each button
        // (380 - 20) / 3 = 120.
        const auto itemWidth = count > 0 ? (rowArea.getWidth() - rowGap * (count - 1)) / count : 0;

        for (auto* component : row.components)
        {
            component->setBounds (rowArea.removeFromLeft (itemWidth));
            rowArea.removeFromLeft (rowGap);
        }
    }

    // The list is kept at the viewport's visible width and at its own preferred height, so the
    // viewport scrolls vertically.
    if (instanceViewport != nullptr)
        instanceList.setSize (instanceViewport->getMaximumVisibleWidth(), instanceList.getPreferredHeight());

    // An idle compact card has no flexible row, so it takes the height of its content; setSize
    // calls resized again, which finds the height equal and stops.
    if (compact && ! busy)
    {
        const auto height = getNeededHeight (0);

        if (height != getHeight())
            setSize (getWidth(), height);
    }
}

int UpdateMessageViewer::getMargin() const
{
    // The compact card sits inside the overlay's own 10 px border, which frames it enough:
    // a margin of its own would leave its texts too little room at the editor's width.
    if (messageMode)
        return messageCardMargin;

    // A full card gets a margin of 10 and a compact card gets 0.
    return isCompact() ? compactCardMargin : cardMargin;
}

int UpdateMessageViewer::getGap() const
{
    // A compact update card gets a gap of 6; every other card gets 10.
    return ! messageMode && isCompact() ? compactGap : gap;
}

std::vector<UpdateMessageViewer::Row> UpdateMessageViewer::makeRows (int contentWidth)
{
    std::vector<Row> rows;

    if (isShowingPage())
    {
        // The page's row stays while its view is being built (or off screen, never built).
        Row page;
        page.flexible = true;

        if (browser != nullptr)
            page.components.push_back (browser.get());

        rows.push_back (page);
    }
    else
    {
        // Texts take the lines they need at this width rather than being cut short.
        if (titleLabel.isVisible())
            rows.push_back ({ { &titleLabel }, juce::jmax ((int) titleLabel.getFont().getHeight(), titleLabel.getHeightForWidth (contentWidth)) + 8 });

        if (releaseNotesButton.isVisible())
            rows.push_back ({ { &releaseNotesButton }, juce::jmax (releaseNotesRowHeight, releaseNotesButton.getHeightForWidth (contentWidth)) });

        if (statusLabel.isVisible())
            rows.push_back ({ { &statusLabel }, juce::jmax (statusRowHeight, statusLabel.getHeightForWidth (contentWidth)) });

        // At most one of the progress bar and the list takes the flexible row, and the progress
        // bar is checked first.
        if (progressBar.isVisible())
            rows.push_back ({ { &progressBar }, 0, true });
        else if (instanceList.isVisible())
            rows.push_back ({ { instanceViewport != nullptr ? instanceViewport.get() : static_cast<juce::Component*> (&instanceList) }, 0, true });
    }

    std::vector<WrappingTextButton*> buttons;

    // Buttons keep this order, skip, close, download, in every layout.
    for (auto* button : { &skipButton, &closeButton, &downloadButton })
        if (button->isVisible())
            buttons.push_back (button);

    const auto compact = ! messageMode && isCompact();

    // Full and message cards put every visible button in a single 30 px row, even when none are
    // visible.
    if (! compact)
    {
        Row buttonRow { {}, buttonRowHeight };

        for (auto* button : buttons)
            buttonRow.components.push_back (button);

        rows.push_back (buttonRow);
        return rows;
    }

    // In order, as many buttons to a row as fit side by side in equal widths with their
    // whole labels; a label too long for a row of its own breaks onto further lines.
    const auto rowGap = getGap();

    // Tries all remaining buttons first and then fewer until every label fits on one line; a
    // single button is always accepted. For example, at width 340 and gap 6, three buttons get 109
    // px each, and if one label needs 120 the row is retried with two.
    for (size_t first = 0; first < buttons.size();)
    {
        auto count = buttons.size() - first;

        for (; count > 1; --count)
        {
            const auto itemWidth = (contentWidth - rowGap * ((int) count - 1)) / (int) count;
            bool fits = true;

            for (size_t i = first; i < first + count; ++i)
                fits = fits && buttons[i]->getSingleLineWidth() <= itemWidth;

            if (fits)
                break;
        }

        const auto itemWidth = (contentWidth - rowGap * ((int) count - 1)) / (int) count;
        Row buttonRow { {}, buttonRowHeight };

        for (size_t i = first; i < first + count; ++i)
        {
            buttonRow.components.push_back (buttons[i]);
            // The row grows to its tallest wrapped label, never below 30.
            buttonRow.height = juce::jmax (buttonRow.height, buttons[i]->getHeightForWidth (itemWidth));
        }

        rows.push_back (buttonRow);
        first += count;
    }

    return rows;
}

int UpdateMessageViewer::getNeededHeight (int flexibleRowHeight)
{
    // Measured for the state the card is in now, before it is laid out for it.
    showChildrenOfState();

    const auto margin = getMargin();
    const auto rows = makeRows (juce::jmax (0, getWidth() - 2 * margin));
    // Both margins plus one gap between each pair of rows; an empty row list gives just the
    // margins.
    auto height = 2 * margin + getGap() * juce::jmax (0, (int) rows.size() - 1);

    for (const auto& row : rows)
        height += row.flexible ? flexibleRowHeight : row.height;

    return height;
}

void UpdateMessageViewer::setDownloadInfo (const UpdateQuery::DownloadInfo& info)
{
    // The info is always stored, but this never hides a download button that is already shown.
    downloadInfo = info;

    if (info.url.isNotEmpty() && info.sha256.isNotEmpty())
        downloadButton.setVisible (true);
}

void UpdateMessageViewer::close()
{
    // Closes the nearest enclosing OverlayModalDialog; with none above it, nothing happens.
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
    // Without a settings file, the skip button does nothing and the card stays open.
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

    // Read afresh, as another instance may have skipped a version since, and through the
    // checked read: the file may have been replaced while the host runs. A value that is
    // no int in range counts as no skipped version.
    const auto values = SharedSettings::readValues (settingsFile->getFile());
    // A missing file or key gives empty text, which from_chars rejects, so the result is 0; " 42 "
    // is trimmed and gives 42.
    const auto text = values ? (*values)[skipVersionKey].trim().toStdString() : std::string();
    int version = 0;

    // A number outside int's range also fails here, with result_out_of_range, and counts as 0.
    if (std::from_chars (text.data(), text.data() + text.size(), version).ec != std::errc())
        return 0;

    return version;
}

void UpdateMessageViewer::openReleaseNotes()
{
    // With an empty page URL the button does nothing; opening is limited to web schemes.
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
    // The page's own address is added as a pattern too, so the first load is allowed.
    allowedUrls.add (pageToAllow);
}

UpdateMessageViewer::SimpleWebBrowserComponent::~SimpleWebBrowserComponent() = default;

bool UpdateMessageViewer::SimpleWebBrowserComponent::isAllowed (const juce::StringArray& patterns, const juce::String& address)
{
    // The first matching pattern allows the address; with no match the address is refused.
    for (const auto& pattern : patterns)
        if (address.matchesWildcard (pattern, false))
            return true;

    return false;
}

bool UpdateMessageViewer::SimpleWebBrowserComponent::pageAboutToLoad (const juce::String& newUrl)
{
    if (isAllowed (allowedUrls, newUrl))
        return true;

    // A refused address is cancelled here and opened in the user's browser instead.
    UrlLauncher::open (newUrl, UrlLauncher::webSchemes);
    return false;
}

//==============================================================================
UpdateMessageViewer::TestLoad::TestLoad (const juce::URL& urlToTest, std::function<void (bool)> callbackToUse)
    : BackgroundRequest ("UrlTestLoad", urlToTest, connectionTimeoutMilliseconds, numRedirectsToFollow),
      callback (std::move (callbackToUse))
{
}

UpdateMessageViewer::TestLoad::~TestLoad()
{
    // Stopping the thread and cancelling the pending update keep the callback from running after
    // the check is gone.
    stop();
    cancelPendingUpdate();
}

void UpdateMessageViewer::TestLoad::receive (WebRequestStream& reply)
{
    // Only the status matters: the body is not read.
    loadedOk = reply.getStatusCode() == 200;
}

void UpdateMessageViewer::TestLoad::handleAsyncUpdate()
{
    // The card is opened before the base class handles the update.
    if (callback)
        callback (loadedOk);

    BackgroundRequest::handleAsyncUpdate();
}

void UpdateMessageViewer::TestLoad::stop()
{
    // Waits up to stopTimeoutMilliseconds, 1000 ms, for the thread to end.
    BackgroundRequest::stop (stopTimeoutMilliseconds);
}

//==============================================================================
UpdateMessageViewer::FutureMessageDialog::~FutureMessageDialog()
{
    if (testLoad != nullptr)
    {
        // A check still running is stopped before this owner lets go of it.
        testLoad->stop();
        testLoad.reset();
    }
}

void UpdateMessageViewer::FutureMessageDialog::setTestLoad (std::shared_ptr<TestLoad> newTestLoad)
{
    testLoad = std::move (newTestLoad);

    // Connecting here is what lets the notice release the check once it has answered.
    if (testLoad != nullptr)
        testLoad->finished.connect<&FutureMessageDialog::testLoadFinished> (this);
}

void UpdateMessageViewer::FutureMessageDialog::testLoadFinished()
{
    // This runs inside the check's own async update, which must not destroy it.
    juce::MessageManager::callAsync ([notice = ObjectPointer (this)]
    {
        // If the notice is gone by the time this runs, nothing happens.
        if (auto* self = notice.getAs<FutureMessageDialog>())
            self->releaseTestLoad();
    });
}

void UpdateMessageViewer::FutureMessageDialog::releaseTestLoad()
{
    // If this was the last owner, dropping the pointer destroys the check, whose destructor stops
    // its thread.
    testLoad.reset();
}
