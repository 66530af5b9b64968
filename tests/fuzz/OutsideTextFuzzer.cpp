// Any bytes from outside the update helper (its arguments, paths and lines from /proc): the
// text made of them holds only UTF-8 that JUCE copies soundly, and valid UTF-8 stays as it
// was. JUCE sizes a copy by the characters it decodes but copies the bytes it holds, so a
// text whose two measures differ overflows the copy.
#include "FuzzSupport.h"

#include "OutsideText.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// UTF-8 as the standard has it: JUCE's reading of it is exact (no overlong form) and no
// character is a surrogate or beyond U+10FFFF.
bool isStrictUtf8 (const uint8_t* data, size_t size)
{
    const auto text = FuzzSupport::toParsedText (data, size);

    if (text.toStdString() != std::string (reinterpret_cast<const char*> (data), size))
        return false;

    for (const auto c : text)
        if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            return false;

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();

    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto text = OutsideText::fromBytes (bytes, size);
    const auto* held = text.toRawUTF8();
    const auto heldSize = std::strlen (held);

    if (juce::CharPointer_UTF8::getBytesRequiredFor (text.getCharPointer()) != heldSize
        || juce::String (text.getCharPointer() + juce::jmin (1, text.length())) != text.substring (1))
        std::abort();

    // Input without a zero byte that a strict decoder takes in whole comes back unchanged.
    const auto strictlyValid = std::memchr (bytes, 0, size) == nullptr && isStrictUtf8 (data, size);

    if (strictlyValid && (heldSize != size || std::memcmp (held, bytes, size) != 0))
        std::abort();

    return 0;
}
