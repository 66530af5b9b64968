#include "InstallerDownload.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Desktop/UrlLauncher.h"
#include "Platform/Http/WebRequestStream.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

juce::String InstallerDownload::getFileName (const UpdateQuery::DownloadInfo& info)
{
    if (info.fileName.isNotEmpty())
        return info.fileName;

    return juce::URL (info.url).getFileName();
}

bool InstallerDownload::isAcceptableFileName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.startsWithChar ('~') || name.containsAnyOf ("/\\"))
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

juce::File InstallerDownload::getTargetFile (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || ! isAcceptableFileName (name))
        return {};

    // Not getChildFile: it reads a leading "~" as a home folder and ".." as the parent.
    const juce::File target (folder.getFullPathName() + juce::File::getSeparatorString() + name);

    if (target.getParentDirectory() != folder || target.getFileName() != name)
        return {};

    return target;
}

juce::File InstallerDownload::createTemporaryFile (const juce::String& extension)
{
    // The user's private folder, not a shared /tmp: the checked file is later handed to a
    // program that installs it with administrator rights. Made under a name of its own, so
    // two downloads at once never write into one file.
    return TemporaryFolder::createFile ("ZelkDownload", extension);
}

juce::String InstallerDownload::getSha256Text (juce::InputStream& stream)
{
    return juce::SHA256 (stream).toHexString();
}

namespace
{
enum class MoveResult
{
    moved,
    nameTaken,
    failed
};

constexpr size_t copyPieceSize = 1 << 20;

// Another file system: the copy gets the name with O_EXCL, so it never replaces a file
// either, and a copy that stops or fails is removed again. Its mode is the one a renamed
// download keeps: the user's alone, as the private folder's files are made.
MoveResult copyWithoutReplacing (const juce::File& file, const juce::File& destination, const std::function<bool()>& shouldStop)
{
    const auto target = ::open (destination.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (target < 0)
        return errno == EEXIST ? MoveResult::nameTaken : MoveResult::failed;

    const auto source = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    auto copied = source >= 0;

    while (copied && ! shouldStop())
    {
        const auto numSent = ::sendfile (target, source, nullptr, copyPieceSize);

        if (numSent == 0)
            break;

        copied = numSent > 0 || errno == EINTR;
    }

    copied = copied && ! shouldStop();

    if (source >= 0)
        ::close (source);

    if (::close (target) != 0 || ! copied)
    {
        ::unlink (destination.getFullPathName().toRawUTF8());
        return MoveResult::failed;
    }

    ::unlink (file.getFullPathName().toRawUTF8());
    return MoveResult::moved;
}

MoveResult moveWithoutReplacing (const juce::File& file, const juce::File& destination, const std::function<bool()>& shouldStop)
{
    const auto* from = file.getFullPathName().toRawUTF8();
    const auto* to = destination.getFullPathName().toRawUTF8();

    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return MoveResult::moved;

    if (errno == EEXIST)
        return MoveResult::nameTaken;

    if (errno == EXDEV)
        return copyWithoutReplacing (file, destination, shouldStop);

    if (errno != EINVAL)
        return MoveResult::failed;

    // A file system without RENAME_NOREPLACE: a new link fails as well when the name is
    // taken; one without links is copied to.
    if (::link (from, to) == 0)
    {
        ::unlink (from);
        return MoveResult::moved;
    }

    return errno == EEXIST ? MoveResult::nameTaken : copyWithoutReplacing (file, destination, shouldStop);
}

// "name(2).ext" for "name.ext" and 2.
juce::File getNumberedSibling (const juce::File& file, int number)
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + "(" + juce::String (number) + ")" + file.getFileExtension());
}
} // namespace

juce::File InstallerDownload::moveToTarget (const juce::File& file, const juce::File& target, const std::function<bool()>& shouldStop)
{
    if (target.getFullPathName().isEmpty())
        return {};

    // A fresh account may have no Downloads folder yet.
    if (! target.getParentDirectory().createDirectory())
        return {};

    for (int number = 1;; ++number)
    {
        const auto destination = number == 1 ? target : getNumberedSibling (target, number);

        switch (moveWithoutReplacing (file, destination, shouldStop))
        {
            case MoveResult::moved:     return destination;
            case MoveResult::nameTaken: break;
            case MoveResult::failed:
            default:                    return {};
        }
    }
}

//==============================================================================
// The reply's body as the sum reads it: every piece is written to the file and reported as
// it passes, so the sum is taken in the one pass of the download, and a stopped thread ends
// the body at once. JUCE's SHA256 takes a read shorter than it asked for as the end, so a
// read here is filled up to the end of the body.
class InstallerDownload::Transfer::BodyStream : public juce::InputStream
{
public:
    BodyStream (Transfer& transferToReport, WebRequestStream& replyToRead, juce::FileOutputStream& fileToWrite)
        : transfer (transferToReport), reply (replyToRead), file (fileToWrite), total (reply.getTotalLength())
    {
        transfer.progressRelay.set (0, total);
    }

    // Whether the whole body was read and written: not stopped, not broken off, and as long
    // as the reply announced.
    bool isWhole()
    {
        return ! stopped && ! reply.isError() && file.getStatus().wasOk() && (total < 0 || reply.getPosition() == total);
    }

    juce::int64 getTotalLength() override   { return total; }
    bool isExhausted() override             { return pieceRead == pieceSize && (stopped || reply.isExhausted()); }
    juce::int64 getPosition() override      { return position; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* destination, int maxBytesToRead) override
    {
        auto* bytes = static_cast<char*> (destination);
        int numCopied = 0;

        while (numCopied < maxBytesToRead && (pieceRead < pieceSize || readPiece()))
        {
            const auto count = juce::jmin (maxBytesToRead - numCopied, pieceSize - pieceRead);
            std::memcpy (bytes + numCopied, piece.get() + pieceRead, (size_t) count);
            numCopied += count;
            pieceRead += count;
        }

        position += numCopied;
        return numCopied;
    }

private:
    bool readPiece()
    {
        if (stopped || reply.isExhausted())
            return false;

        if (transfer.threadShouldExit())
        {
            stopped = true;
            return false;
        }

        pieceSize = juce::jmax (0, reply.read (piece.get(), readSize));
        pieceRead = 0;

        if (pieceSize > 0 && ! file.write (piece.get(), (size_t) pieceSize))
        {
            stopped = true;
            return false;
        }

        transfer.progressRelay.set (reply.getPosition(), total);
        return true;
    }

    Transfer& transfer;
    WebRequestStream& reply;
    juce::FileOutputStream& file;
    const juce::int64 total;
    juce::HeapBlock<char> piece { (size_t) readSize };
    int pieceSize = 0, pieceRead = 0;
    juce::int64 position = 0;
    bool stopped = false;
};

//==============================================================================
InstallerDownload::Transfer::Transfer (const juce::URL& installerUrl, const juce::File& temporaryFileToWrite,
                                       const juce::String& expectedSha256, const juce::File& targetFile)
    : BackgroundRequest ("UpdateDownload", installerUrl, connectionTimeoutMilliseconds, numRedirectsToFollow),
      temporaryFile (temporaryFileToWrite),
      sha256 (expectedSha256),
      target (targetFile)
{
}

InstallerDownload::Transfer::~Transfer()
{
    // The request ends at once, and the sum or a copy within one piece; what may be left
    // (removing the file, or a rename) cannot block, so the thread is waited for rather
    // than killed.
    stop (-1);
    removeTemporaryFile();
}

juce::File InstallerDownload::Transfer::takeVerifiedFile()
{
    jassert (outcome == Outcome::verified);
    holdsTemporaryFile = false;
    return temporaryFile;
}

void InstallerDownload::Transfer::handleAsyncUpdate()
{
    // Without a reply nothing was written: the empty file goes too.
    if (outcome == Outcome::couldNotStart)
        removeTemporaryFile();

    BackgroundRequest::handleAsyncUpdate();
}

void InstallerDownload::Transfer::removeTemporaryFile()
{
    // At most once: the name may belong to another download afterwards.
    if (std::exchange (holdsTemporaryFile, false))
        temporaryFile.deleteFile();
}

void InstallerDownload::Transfer::receive (WebRequestStream& reply)
{
    outcome = Outcome::failed;
    const auto sum = reply.getStatusCode() == 200 ? writeBody (reply) : std::nullopt;

    // A stopped sum is a cancelled download: nothing of it is kept.
    if (! sum.has_value() || threadShouldExit())
    {
        removeTemporaryFile();
        return;
    }

    if (*sum != sha256)
    {
        removeTemporaryFile();
        outcome = Outcome::checksumMismatch;
        return;
    }

    if (target == juce::File())
    {
        outcome = Outcome::verified;
        return;
    }

    savedFile = moveToTarget (temporaryFile, target, [this] { return threadShouldExit(); });

    if (savedFile == juce::File())
    {
        removeTemporaryFile();
        return;
    }

    holdsTemporaryFile = false;
    UrlLauncher::showFolder (savedFile.getParentDirectory());
    outcome = Outcome::saved;
}

std::optional<juce::String> InstallerDownload::Transfer::writeBody (WebRequestStream& reply)
{
    // Unbuffered, as the pieces are large already: every write reports its own failure, and
    // no flush is needed, whose fsync would hold up a stop for as long as the disk takes.
    juce::FileOutputStream file (temporaryFile, 0);

    if (! file.openedOk() || ! file.setPosition (0) || file.truncate().failed())
        return {};

    BodyStream body (*this, reply, file);
    const auto sum = getSha256Text (body);

    // A transfer that broke off, or a body shorter than its announced length, is not the
    // installer even when its sum happened to be asked for.
    if (! body.isWhole())
        return {};

    return sum;
}

void InstallerDownload::Transfer::ProgressRelay::set (juce::int64 received, juce::int64 total)
{
    bytesReceived = received;
    totalLength = total;
    triggerAsyncUpdate();
}

void InstallerDownload::Transfer::ProgressRelay::handleAsyncUpdate()
{
    owner.progressed.fire (bytesReceived.load(), totalLength.load());
}
