#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// Reads XML that comes from outside (a host's state block, the settings file, the registry
// stand-in) only when it holds no more than what these documents use: elements that hold
// either text or elements, attributes, the standard and numeric character references and
// an XML declaration, in valid UTF-8, within a size and a nesting depth. JUCE's own reader
// breaks on other input (a DTD, processing instructions, invalid UTF-8, deep nesting), so
// expat checks the bytes first and JUCE reads only what passed.
struct StrictXml
{
    static constexpr size_t maximumSize = 64 * 1024;
    static constexpr int maximumDepth = 32;

    static bool isAcceptable (const void* data, size_t size);

    // The document's outer element, or none when the bytes do not pass.
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size);

    // The same for a file's bytes; a missing or larger file gives none.
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

    // The file's bytes when it is a regular file of at most maximumSize bytes.
    static std::optional<juce::MemoryBlock> readFile (const juce::File& file);
};
