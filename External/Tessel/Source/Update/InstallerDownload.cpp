#include "InstallerDownload.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Desktop/UrlLauncher.h"
#include "Platform/Http/WebRequestStream.h"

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
    // The request ends at once; what may be left is local file work (a hash or a move that
    // had begun), which ends by itself, so the thread is waited for rather than killed.
    stop (-1);
}

void InstallerDownload::Transfer::receive (WebRequestStream& reply)
{
    outcome = Outcome::failed;

    if (reply.getStatusCode() != 200 || ! writeBody (reply) || threadShouldExit())
        return;

    if (getSha256Text (temporaryFile) != sha256)
    {
        temporaryFile.deleteFile();
        outcome = Outcome::checksumMismatch;
        return;
    }

    if (target == juce::File())
    {
        outcome = Outcome::verified;
        return;
    }

    if (threadShouldExit())
        return;

    savedFile = moveToTarget (temporaryFile, target);

    if (savedFile == juce::File())
        return;

    UrlLauncher::showFolder (savedFile.getParentDirectory());
    outcome = Outcome::saved;
}

bool InstallerDownload::Transfer::writeBody (WebRequestStream& reply)
{
    juce::FileOutputStream file (temporaryFile);

    if (! file.openedOk() || ! file.setPosition (0) || file.truncate().failed())
        return false;

    const auto total = reply.getTotalLength();
    juce::HeapBlock<char> piece ((size_t) readSize);
    progressRelay.set (0, total);

    while (! reply.isExhausted())
    {
        if (threadShouldExit())
            return false;

        const auto numRead = reply.read (piece.get(), readSize);

        if (numRead > 0 && ! file.write (piece.get(), (size_t) numRead))
            return false;

        progressRelay.set (reply.getPosition(), total);
    }

    file.flush();

    // A transfer that broke off, or a body shorter than its announced length, is not the
    // installer even when its sum happened to be asked for.
    return ! reply.isError() && file.getStatus().wasOk() && (total < 0 || reply.getPosition() == total);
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
