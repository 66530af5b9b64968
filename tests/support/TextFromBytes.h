#pragma once

#include <juce_core/juce_core.h>

#include <iterator>
#include <string>
#include <vector>

// Text made from any bytes, in every way JUCE makes a juce::String from UTF-8, with a length
// and without: whatever the bytes, each way holds the bytes up to the first zero byte, and
// its count of characters, its size in UTF-8 and its copies agree with them. A count that
// disagrees with a copy sizes a block that the copy then overruns.
namespace TextFromBytes
{
inline std::vector<juce::String> makeEveryWay (const std::string& bytes)
{
    const auto* terminated = bytes.c_str();
    const auto* start = bytes.data();
    const auto* end = start + bytes.size();

    return {
        juce::String::fromUTF8 (terminated),
        juce::String::fromUTF8 (start, (int) bytes.size()),
        juce::String (juce::CharPointer_UTF8 (terminated)),
        juce::String (juce::CharPointer_UTF8 (terminated), bytes.size()),
        juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end)),
        juce::String (juce::StringRef (terminated)),
        juce::String (bytes),
        juce::MemoryBlock (start, bytes.size()).toString(),
        juce::String() + terminated,
    };
}

// The first way in which the text made from the bytes disagrees with them or with itself,
// or nothing.
inline juce::String findDisagreement (const std::string& bytes)
{
    const auto held = std::string (bytes.c_str());
    const auto texts = makeEveryWay (bytes);
    const auto& text = texts.front();

    for (size_t way = 0; way < texts.size(); ++way)
        if (texts[way].toStdString() != held)
            return "way " + juce::String ((int) way) + " holds other bytes";

    if (text.getNumBytesAsUTF8() != held.size()
        || juce::CharPointer_UTF8::getBytesRequiredFor (text.getCharPointer()) != held.size())
        return "the size in UTF-8 is not the size of the bytes";

    // Counting, stepping forwards, stepping backwards and decoding see the same characters.
    int decoded = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        ++decoded;

    int backwards = 0;

    for (auto p = text.getCharPointer().findTerminatingNull(); p > text.getCharPointer(); --p)
        ++backwards;

    const auto wide = text.toUTF32();

    if (text.length() != decoded || backwards != decoded || (int) wide.length() != decoded)
        return "the counts of characters differ: " + juce::String (text.length()) + ", " + juce::String (decoded) + ", "
             + juce::String (backwards) + ", " + juce::String ((int) wide.length());

    // Copies through UTF-32, by characters and by range are the same text.
    const juce::String copies[] {
        juce::String (wide),
        juce::String (text.toWideCharPointer()),
        juce::String (text.getCharPointer(), (size_t) text.length()),
        text.substring (0, text.length()),
        juce::String (text.getCharPointer() + juce::jmin (1, text.length())),
    };

    for (size_t copy = 0; copy + 1 < std::size (copies); ++copy)
        if (copies[copy].toStdString() != held || copies[copy] != text || copies[copy].hashCode64() != text.hashCode64())
            return "copy " + juce::String ((int) copy) + " differs";

    if (copies[std::size (copies) - 1] != text.substring (1))
        return "the text after its first character differs from its substring";

    // Appending, by text, by raw bytes and by a count of characters, joins the bytes: a lead
    // byte at the end and continuation bytes at the start may make one character there.
    auto appended = text + text;
    appended += held.c_str();
    appended.append (text, (size_t) text.length());
    const auto joined = held + held + held + held;

    if (appended.toStdString() != joined || appended.getNumBytesAsUTF8() != joined.size()
        || appended.length() != juce::String::fromUTF8 (joined.c_str()).length())
        return "appending gives other text";

    const auto padded = text.paddedLeft ('-', decoded + 2);

    if (padded.length() != decoded + 2 || padded.toStdString() != "--" + held)
        return "padding gives other text";

    std::vector<char> buffer (held.size() + 1, 'x');

    if (text.copyToUTF8 (buffer.data(), buffer.size()) != buffer.size() || std::string (buffer.data()) != held)
        return "copying into a buffer of its size gives other bytes";

    return {};
}
} // namespace TextFromBytes
