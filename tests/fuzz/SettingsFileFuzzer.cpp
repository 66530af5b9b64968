// Any bytes in the settings file: a file that passes the check is read by JUCE's properties
// file and written back, which is where JUCE's own reader and writer broke. The skipped
// version is also read from the file as it would be after it was replaced while open.
#include "FuzzSupport.h"

#include "Platform/Files/SharedSettings.h"
#include "Update/UpdateMessageViewer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();
    static const auto file = FuzzSupport::getScratchFolder().getChildFile ("Zelk.settings");

    {
        file.deleteFile();
        juce::PropertiesFile::Options options;
        options.doNotSave = true;
        const juce::PropertiesFile opened (file, options);

        file.replaceWithData (data, size);
        UpdateMessageViewer::getSkippedVersion (&opened);
    }

    if (SharedSettings::isReadable (file))
    {
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile settings (file, options);
        SharedSettings::setValue (settings, "editorWidth", 300);
    }

    return 0;
}
