// Any installer file name from a reply: a name that is taken becomes a file right in the
// Downloads folder, its path the folder's path and the name as it stands.
#include "FuzzSupport.h"

#include "Update/InstallerDownload.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();

    static const juce::File downloads ("/home/someone/Downloads");
    const auto name = FuzzSupport::toParsedText (data, size);
    const auto target = InstallerDownload::getTargetFile (downloads, name);

    if (InstallerDownload::isAcceptableFileName (name) != (target != juce::File()))
        std::abort();

    if (target != juce::File()
        && (target.getFullPathName() != downloads.getFullPathName() + "/" + name || name.containsChar ('/')))
        std::abort();

    return 0;
}
