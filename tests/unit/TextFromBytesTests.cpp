#include <gtest/gtest.h>

#include "TextFromBytes.h"

// Byte sequences that are not UTF-8 (and some that are), made into text in every way JUCE
// makes it, with a length and without.
TEST (TextFromBytes, EveryWayKeepsTheBytesAndItsCountsAndCopiesAgree)
{
    const struct
    {
        const char* name;
        std::string bytes;
        int characters;
    } rows[] {
        { "lone continuation byte", "\x80", 1 },
        { "two-byte lead alone", "\xc0", 1 },
        { "three-byte lead alone", "\xe0", 1 },
        { "four-byte lead alone", "\xf0", 1 },
        { "both between text", "a\x80" "b\xc0" "d", 5 },
        { "overlong zero", "\xc0\x80", 2 },
        { "eight overlong zeros", "\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80", 16 },
        { "overlong zero in three bytes", "\xe0\x80\x80", 3 },
        { "overlong zero in four bytes", "\xf0\x80\x80\x80", 4 },
        { "overlong DEL", "\xc1\xbf", 2 },
        { "surrogate", "\xed\xa0\x80", 3 },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", 4 },
        { "five-byte form", "\xf8\x88\x80\x80\x80", 5 },
        { "byte FF", "\xff", 1 },
        { "three-byte sequence cut short", "\xe2\x82", 2 },
        { "continuation byte after a whole character", "\xc3\xa9\x80", 2 },
        { "continuation bytes only", "\x80\x80\x80\x80\x80", 5 },
        { "lead byte at the end", "ab\xe2", 3 },
        { "two, three and four bytes, all valid", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", 3 },
        { "zero byte inside", std::string ("a\x80\0\xc0", 4), 2 },
        { "empty", "", 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (TextFromBytes::findDisagreement (row.bytes), juce::String());
        EXPECT_EQ (juce::String::fromUTF8 (row.bytes.c_str()).length(), row.characters);
    }
}

// A byte that starts no character reads as one that stands for it and writes it back; a
// character that is UTF-8 reads as itself.
TEST (TextFromBytes, AByteThatIsNotUtf8ReadsAsACharacterOfItsOwn)
{
    const auto text = juce::String::fromUTF8 ("\xc0" "a\xc3\xa9");
    ASSERT_EQ (text.length(), 3);
    EXPECT_EQ (text[0], (juce::juce_wchar) 0xdcc0);
    EXPECT_EQ (text[1], (juce::juce_wchar) 'a');
    EXPECT_EQ (text[2], (juce::juce_wchar) 0xe9);
    EXPECT_EQ (juce::String::charToString ((juce::juce_wchar) 0xdcc0).toStdString(), "\xc0");
}
