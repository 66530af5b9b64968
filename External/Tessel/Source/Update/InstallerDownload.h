#pragma once

#include <juce_events/juce_events.h>

#include "BackgroundRequest.h"
#include "UpdateQuery.h"

#include <atomic>
#include <functional>
#include <optional>

// The file work of an installer download, apart from the card that shows it: the name and
// place of the file, the transfer, the checksum, and saving into the user's Downloads folder.
struct InstallerDownload
{
    // "file_name" of the reply, or else the last segment of the installer's URL.
    static juce::String getFileName (const UpdateQuery::DownloadInfo& info);

    // Only a plain file name stays inside the folder it is put in: not empty, no path
    // separator, not "." or "..", no control character, no leading dot and no leading
    // tilde (which JUCE reads as a home folder).
    static bool isAcceptableFileName (const juce::String& name);

    // The user's "Downloads" folder in the home folder; an empty File without a home.
    static juce::File getDownloadsFolder();

    // The name joined to the folder as text, read as no path: an empty File when the name
    // is not acceptable or the joined file would not sit right in that folder.
    static juce::File getTargetFile (const juce::File& folder, const juce::String& name);

    // A new empty file under a name of its own in the user's private temporary folder, with
    // the given extension; an empty File when there is no such folder.
    static juce::File createTemporaryFile (const juce::String& extension);

    // The SHA-256 of everything the stream gives, as 64 lower-case hexadecimal digits.
    static juce::String getSha256Text (juce::InputStream& stream);

    // Moves the file to the target, creating the target's folder when it is missing and
    // taking a numbered sibling ("name(2).ext", then "name(3).ext", ...) while the target's
    // name is taken. The name is taken by the move itself, so a file that appears under it
    // meanwhile is never replaced. A move across file systems copies in pieces and gives up
    // as soon as shouldStop says so. Returns the file it was moved to, or an empty File when
    // the move failed or stopped; that leaves the file where it was and nothing at the target.
    static juce::File moveToTarget (const juce::File& file, const juce::File& target,
                                    const std::function<bool()>& shouldStop = [] { return false; });

    // The transfer of one installer, on a thread of its own.
    class Transfer;
};

// Downloads the installer into the temporary file on the thread "UpdateDownload", summing it
// as it is written, checks it against the expected sum and, when a target is given, moves it
// there and shows its folder: the host's message thread never waits on the network nor reads
// the file. Stopping it (its destruction does) cancels the request wherever it waits and ends
// the sum and a copy within one piece, so closing the card, the editor or the library never
// waits for the server nor for the file's size.
//
// The transfer owns the temporary file and removes it on every way out but a verified one;
// a verified file becomes the caller's with takeVerifiedFile.
class InstallerDownload::Transfer : public BackgroundRequest
{
public:
    // Both for the connection and for a transfer that stays below 100 bytes per second.
    static constexpr int connectionTimeoutMilliseconds = 15000;
    static constexpr int numRedirectsToFollow = 5;
    static constexpr int readSize = 0x10000;

    enum class Outcome
    {
        couldNotStart,      // no reply came
        failed,             // a status other than 200, a broken or stopped transfer, or the file could not be written or moved
        checksumMismatch,
        verified,           // no target: the checked file stays in the temporary file
        saved               // moved to getSavedFile, whose folder was shown
    };

    Transfer (const juce::URL& installerUrl, const juce::File& temporaryFileToWrite,
              const juce::String& expectedSha256, const juce::File& targetFile);
    ~Transfer() override;

    juce::String getClassName() const override { return "Transfer"; }

    // Valid once finished has fired.
    Outcome getOutcome() const noexcept { return outcome; }
    juce::File getSavedFile() const { return savedFile; }

    // After a verified outcome: the temporary file, which its caller removes from then on.
    juce::File takeVerifiedFile();

    void handleAsyncUpdate() override;

    // Fired on the message thread with the bytes received and the reply's length (-1 when
    // the server sent none); the newest counts only, at most once per turn of the loop.
    Nano::Signal<void (juce::int64, juce::int64)> progressed;

private:
    class ProgressRelay : public juce::AsyncUpdater
    {
    public:
        explicit ProgressRelay (Transfer& ownerToNotify) : owner (ownerToNotify) {}
        ~ProgressRelay() override { cancelPendingUpdate(); }

        void set (juce::int64 received, juce::int64 total);
        void handleAsyncUpdate() override;

    private:
        Transfer& owner;
        std::atomic<juce::int64> bytesReceived { 0 }, totalLength { -1 };
    };

    class BodyStream;

    void receive (WebRequestStream& reply) override;

    // The body written to the temporary file, and its sum; nothing when the body did not
    // arrive whole, could not be written, or the transfer was stopped.
    std::optional<juce::String> writeBody (WebRequestStream& reply);
    void removeTemporaryFile();

    const juce::File temporaryFile;
    const juce::String sha256;
    const juce::File target;

    Outcome outcome = Outcome::couldNotStart;
    juce::File savedFile;
    bool holdsTemporaryFile = true;
    ProgressRelay progressRelay { *this };
};
