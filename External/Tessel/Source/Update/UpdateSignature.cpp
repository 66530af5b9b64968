#include "UpdateQuery.h"

namespace
{
constexpr size_t digestSize = 32;

// A 1024-bit signature has 256 hexadecimal digits; anything beyond four times that is
// refused. Parsing and transforming the number on the message thread takes time that grows
// with the square of its length, so a long header could stall the host; and a number far
// larger than the modulus is transformed piece by piece, which makes forging the checked
// digest bits far easier than breaking the key.
constexpr int maximumSignatureLength = 4 * 256;
} // namespace

bool checkSignature (const juce::MemoryBlock& body, const juce::String& signature, const juce::RSAKey& key)
{
    if (signature.isEmpty() || signature.length() > maximumSignatureLength)
        return false;

    const auto digest = juce::SHA256 (body).getRawData();

    juce::BigInteger value;
    value.parseString (signature, 16);

    // JUCE's transform leaves zero for an unusable key or a value that is not positive,
    // which could never verify; refusing here spares its debug assertion.
    if (! key.isValid() || value.isZero() || value.isNegative())
        return false;

    key.applyToValue (value);

    const auto numBytes = (size_t) ((value.getHighestBit() + 8) / 8);

    if (numBytes < digestSize)
        return false;

    const auto bytes = value.toMemoryBlock();
    return bytes.getSize() >= digestSize && std::memcmp (bytes.getData(), digest.getData(), digestSize) == 0;
}
