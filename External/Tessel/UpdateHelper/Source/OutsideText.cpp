#include "OutsideText.h"

#include "Utf8Locale.h"

#include <cstring>

juce::String OutsideText::fromBytes (const char* bytes, size_t size)
{
    static constexpr char replacement[] = "\xef\xbf\xbd";

    juce::MemoryOutputStream text (size + 1);
    const Utf8Locale utf8;

    for (size_t offset = 0; offset < size;)
    {
        // Most of what /proc holds is ASCII, which needs no decoding.
        if (const auto byte = (unsigned char) bytes[offset]; byte != 0 && byte < 0x80)
        {
            text.writeByte ((char) byte);
            ++offset;
            continue;
        }

        wchar_t character = 0;

        if (const auto length = utf8.decode (bytes + offset, size - offset, character); length > 0)
        {
            text.write (bytes + offset, length);
            offset += length;
        }
        else
        {
            text.write (replacement, 3);
            ++offset;
        }
    }

    return text.toUTF8();
}

juce::String OutsideText::fromBytes (const char* nullTerminatedBytes)
{
    return nullTerminatedBytes != nullptr ? fromBytes (nullTerminatedBytes, std::strlen (nullTerminatedBytes)) : juce::String();
}

juce::String OutsideText::fromBytes (const juce::MemoryBlock& bytes)
{
    return fromBytes (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
