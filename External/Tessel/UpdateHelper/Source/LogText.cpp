#include "LogText.h"

#include "Utf8Locale.h"

#include <cwchar>
#include <cwctype>

namespace
{
void appendEscapedBytes (juce::String& result, const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        result << "\\x" << juce::String::toHexString ((int) (unsigned char) bytes[i]).paddedLeft ('0', 2);
}
} // namespace

juce::String LogText::escape (const char* bytes, size_t size)
{
    const Utf8Locale utf8;
    juce::String result;

    for (size_t offset = 0; offset < size;)
    {
        wchar_t character = 0;
        const auto length = utf8.decode (bytes + offset, size - offset, character);

        if (length == 0)
        {
            // Not valid UTF-8 here (or a zero byte): this one byte is escaped, the decoding
            // starts afresh after it.
            appendEscapedBytes (result, bytes + offset, 1);
            ++offset;
            continue;
        }

        if (character == L'\\')
            result << "\\\\";
        else if (std::iswcntrl ((wint_t) character))
            appendEscapedBytes (result, bytes + offset, length);
        else
            result << juce::String::fromUTF8 (bytes + offset, (int) length);

        offset += length;
    }

    return result;
}

juce::String LogText::escape (const juce::String& text)
{
    return escape (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
