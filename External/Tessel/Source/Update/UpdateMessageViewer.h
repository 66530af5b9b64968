#pragma once

#include <memory>

#include <juce_gui_extra/juce_gui_extra.h>

#include "Core/Object.h"
#include "InstallerDownload.h"
#include "InstanceListView.h"
#include "BackgroundRequest.h"
#include "UpdateInstallerLauncher.h"
#include "UpdateQuery.h"
#include "Widgets/Label.h"
#include "Widgets/OverlayModalDialog.h"
#include "Widgets/ProgressBar.h"
#include "Widgets/WrappingLabel.h"
#include "Widgets/WrappingTextButton.h"


// The card that tells of a newer version or shows a server message: the page in a web view
// that follows only allowed links, or, on a narrow update card, a compact summary with a
// button that opens the page in the user's browser; and the buttons below.
class UpdateMessageViewer : public juce::Component,
                            public Object
{
public:
    class SimpleWebBrowserComponent;
    class TestLoad;
    class FutureMessageDialog;

    static constexpr int compactWidthLimit = 360;
    static constexpr int messageCardSize = 400;

    UpdateMessageViewer (const juce::String& pageUrlToShow, const juce::StringArray& whitelistToUse);
    ~UpdateMessageViewer() override;

    juce::String getClassName() const override { return "UpdateMessageViewer"; }

    // Start an update notice: the card appears in the host only once its page has
    // answered with status 200.
    static std::shared_ptr<FutureMessageDialog> showUpdate (const UpdateQuery::VersionInfo& versionInfo,
                                                            OverlayHost& host,
                                                            juce::PropertiesFile* settingsFile);
    static std::shared_ptr<FutureMessageDialog> showMessage (const UpdateQuery::Message& message, OverlayHost& host);

    static void openUpdateViewer (bool loadedOk, const UpdateQuery::VersionInfo& versionInfo,
                                  OverlayHost& host, juce::PropertiesFile* settingsFile);
    static void openMessageViewer (bool loadedOk, const UpdateQuery::Message& message, OverlayHost& host);

    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    void setDownloadInfo (const UpdateQuery::DownloadInfo& info);
    bool isCompact() const;
    bool isBusy() const;

    // Whether the card's state is one that shows the page (full and not busy).
    bool isShowingPage() const;

    void close();
    void skipThisVersion();
    void openReleaseNotes();

    // The installer download (the button's slot), its progress and its end, and the
    // hand-off to the update helper with its result; all on the message thread.
    void startDownload();
    void progress (juce::int64 bytesDownloaded, juce::int64 totalLength);
    void downloadFinished();
    void startInstallation();
    void installerFinished (const UpdateInstallerLauncher::Result& result);

    void showStatus (const juce::String& text, const juce::String& buttonText);
    void showFailure (const juce::String& text);

    static constexpr auto skipVersionKey = "skipUpdateVersion";

    // The version the user chose to skip, read fresh from the settings file, since
    // another instance may have stored it; 0 when none.
    static int getSkippedVersion (const juce::PropertiesFile* settingsFile);

    juce::PropertiesFile* settings = nullptr;
    std::unique_ptr<SimpleWebBrowserComponent> browser;
    ProgressBar progressBar;
    InstanceListView instanceList;

    // Shows the list, which may be longer than the card, row by row; made when the list is
    // shown (a viewport needs the desktop, which a card off screen never does).
    std::unique_ptr<juce::Viewport> instanceViewport;
    WrappingLabel titleLabel { {} };
    WrappingLabel statusLabel { {} };
    WrappingTextButton closeButton;
    WrappingTextButton skipButton;
    WrappingTextButton releaseNotesButton;
    WrappingTextButton downloadButton;
    juce::String pageUrl;
    juce::StringArray whitelist;
    bool messageMode = false;
    int version = 0;
    UpdateQuery::DownloadInfo downloadInfo;
    juce::File tempFile;
    juce::File targetFile;
    std::unique_ptr<InstallerDownload::Transfer> downloadTask;
    std::unique_ptr<UpdateInstallerLauncher> installerLauncher;

private:
    void reportCouldNotStart();
    void reportDownloadFailed();
    void reportChecksumMismatch();
    void closeAfterDownload();
    void setCardHeight (int height);

    // The card's rows for its current state, top to bottom, each with the components that
    // share it side by side and its height; a flexible row takes what the others leave.
    struct Row
    {
        std::vector<juce::Component*> components;
        int height = 0;
        bool flexible = false;
    };

    // Which children the state shows; the layout and the measures follow from them.
    void showChildrenOfState();
    std::vector<Row> makeRows (int contentWidth);
    int getMargin() const;
    int getGap() const;

    // The height the rows need, a flexible row counted with the given height.
    int getNeededHeight (int flexibleRowHeight);

    bool pageClosed = false;

    // The page view is built only while the card is on screen in a form that shows it: a
    // hidden view would still paint over the editor, and each keeps a thread busy.
    void updatePageView (bool shouldShowPage);

    bool pageViewPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateMessageViewer)
};

// The page view: loads what the allowed patterns match and hands every other address to
// the user's browser through the URL launcher, which accepts web addresses only.
class UpdateMessageViewer::SimpleWebBrowserComponent : public juce::WebBrowserComponent,
                                                       public Object
{
public:
    SimpleWebBrowserComponent (const juce::StringArray& patternsToAllow, const juce::String& pageToAllow);
    ~SimpleWebBrowserComponent() override;

    juce::String getClassName() const override { return "SimpleWebBrowserComponent"; }

    bool pageAboutToLoad (const juce::String& newUrl) override;

    // Whether one of the wildcard patterns matches the address, letter case counting.
    static bool isAllowed (const juce::StringArray& patterns, const juce::String& address);

    juce::StringArray allowedUrls;
};

// Checks on a thread of its own that a page answers with status 200, then reports on the
// message thread. Stopping it cancels a request that waits on the network.
class UpdateMessageViewer::TestLoad : public BackgroundRequest
{
public:
    static constexpr int connectionTimeoutMilliseconds = 5000;
    static constexpr int numRedirectsToFollow = 5;
    static constexpr int stopTimeoutMilliseconds = 1000;

    TestLoad (const juce::URL& urlToTest, std::function<void (bool)> callbackToUse);
    ~TestLoad() override;

    juce::String getClassName() const override { return "TestLoad"; }

    void handleAsyncUpdate() override;

    // Ends a request in progress and waits for the thread.
    void stop();

    std::function<void (bool)> callback;
    std::atomic<bool> loadedOk { false };

private:
    void receive (WebRequestStream& reply) override;
};

// A pending update notice: owns the page check until it has answered.
class UpdateMessageViewer::FutureMessageDialog : public Object
{
public:
    FutureMessageDialog() = default;
    ~FutureMessageDialog() override;

    juce::String getClassName() const override { return "FutureMessageDialog"; }

    void setTestLoad (std::shared_ptr<TestLoad> newTestLoad);
    void testLoadFinished();
    void releaseTestLoad();

    std::shared_ptr<TestLoad> testLoad;
};
