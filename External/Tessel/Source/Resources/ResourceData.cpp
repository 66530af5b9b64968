/*
 * Looks up an embedded resource under its file name with dots replaced by underscores, and copies
 * its bytes out.
 */
#include "ResourceData.h"

#include "BinaryData.h"

juce::MemoryBlock getResourceData (const juce::String& fileName)
{
    const auto resourceName = fileName.replaceCharacter ('.', '_');
    int size = 0;

    if (const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size); data != nullptr && size > 0)
        return { data, (size_t) size };

    return {};
}
