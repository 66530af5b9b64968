#include <gtest/gtest.h>

#include "Update/UpdateQuery.h"
#include "UpdateTestSupport.h"

using UpdateTestHelpers::toBlock;

namespace
{
juce::BigInteger digestNumber (const juce::MemoryBlock& body)
{
    juce::BigInteger number;
    number.loadFromMemoryBlock (juce::SHA256 (body).getRawData());
    return number;
}

// A body whose digest ends in a zero byte, so that the digest alone, read lowest byte
// first, is a number of fewer than 32 bytes.
juce::MemoryBlock findBodyWithZeroLastDigestByte()
{
    for (int i = 0;; ++i)
    {
        const auto body = toBlock ("body " + juce::String (i));

        if (juce::SHA256 (body).getRawData()[31] == 0)
            return body;
    }
}
} // namespace

TEST (UpdateSignature, OnlyTheLowest32BytesOfTheNumberCarryTheDigest)
{
    const auto& key = UpdateTestKey::get();
    const auto body = toBlock (R"({"status": "ok"})");

    // Free bytes above the digest do not matter.
    auto withHighBytes = digestNumber (body);
    withHighBytes.setBitRangeAsInt (256, 32, 0x5a5a5a5a);
    withHighBytes.setBitRangeAsInt (600, 16, 0x1234);
    EXPECT_TRUE (checkSignature (body, key.signNumber (withHighBytes), key.publicKey));

    // A digest whose last byte is zero, with nothing above it, is a number of 31 bytes.
    const auto shortBody = findBodyWithZeroLastDigestByte();
    EXPECT_FALSE (checkSignature (shortBody, key.signNumber (digestNumber (shortBody)), key.publicKey));
    EXPECT_TRUE (checkSignature (shortBody, key.sign (shortBody), key.publicKey));

    // The digest of another body, or the digest bytes one place higher, do not verify.
    EXPECT_FALSE (checkSignature (body, key.sign (toBlock ("other")), key.publicKey));
    EXPECT_FALSE (checkSignature (body, key.signNumber (digestNumber (body) << 8), key.publicKey));
}

TEST (UpdateSignature, UnusableSignaturesAndKeysNeverVerify)
{
    const auto& key = UpdateTestKey::get();
    const auto body = toBlock ("{}");
    const auto signature = key.sign (body);

    ASSERT_TRUE (checkSignature (body, signature, key.publicKey));
    EXPECT_TRUE (checkSignature (body, signature.toUpperCase(), key.publicKey));
    EXPECT_FALSE (checkSignature (body, {}, key.publicKey));
    EXPECT_FALSE (checkSignature (body, "0", key.publicKey));
    EXPECT_FALSE (checkSignature (body, "-" + signature, key.publicKey));
    EXPECT_FALSE (checkSignature (body, signature, juce::RSAKey()));
    EXPECT_FALSE (checkSignature (body, signature, UpdateTestKey::get().privateKey));

    // Leading zeros keep the number, up to a length no real signature needs.
    EXPECT_TRUE (checkSignature (body, juce::String::repeatedString ("0", 1024 - signature.length()) + signature, key.publicKey));
    EXPECT_FALSE (checkSignature (body, juce::String::repeatedString ("0", 1025 - signature.length()) + signature, key.publicKey));

    // The query reads its key from the options' text; one without a comma is no key.
    UpdateQuery::Options options;
    options.publicKey = key.publicKeyText;
    EXPECT_TRUE (UpdateQuery (options).verifySignature (body, signature));
    options.publicKey = key.publicKeyText.removeCharacters (",");
    EXPECT_FALSE (UpdateQuery (options).verifySignature (body, signature));
}
