/*
 * Checks XML bytes with expat before JUCE parses them. A Checker's handlers refuse a DOCTYPE,
 * processing instructions, comments, CDATA sections, names that are not plain ASCII identifiers,
 * nesting beyond maximumDepth, and elements that mix non-blank text with child elements. parse
 * hands the bytes to juce::parseXML only when expat's well-formedness check and all of these pass.
 * readFile caps how much of a file is read, so file input meets the same size limit.
 */
#include "StrictXml.h"

#include <expat.h>

#include <vector>

namespace
{
bool isXmlWhiteSpace (XML_Char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Names of our documents are plain ASCII identifiers, which is also all JUCE's reader
// takes for a name.
bool isPlainName (const XML_Char* name) noexcept
{
    if (name == nullptr || *name == 0)
        return false;

    const auto first = (unsigned char) *name;

    // Bytes of 0x80 and above are refused whatever isLetter makes of them, so a name stays ASCII.
    if (! (juce::CharacterFunctions::isLetter ((char) first) || first == '_') || first >= 0x80)
        return false;

    for (auto* c = name; *c != 0; ++c)
    {
        const auto ch = (unsigned char) *c;

        if (ch >= 0x80 || ! (juce::CharacterFunctions::isLetterOrDigit ((char) ch) || ch == '_' || ch == '-' || ch == '.'))
            return false;
    }

    return true;
}

class Checker
{
public:
    Checker()
        : parser (XML_ParserCreate ("UTF-8"))   // the bytes are UTF-8, whatever the declaration says
    {
        if (parser == nullptr)
            return;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, &Checker::startElement, &Checker::endElement);
        XML_SetCharacterDataHandler (parser, &Checker::characterData);
        XML_SetStartDoctypeDeclHandler (parser, &Checker::refuseDoctype);
        XML_SetProcessingInstructionHandler (parser, &Checker::refuseInstruction);
        XML_SetCommentHandler (parser, &Checker::refuseComment);
        XML_SetStartCdataSectionHandler (parser, &Checker::refuseCdata);
        // Parameter entities are never parsed; the DOCTYPE handler refuses any declaration in any
        // case.
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ~Checker()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    bool check (const void* data, size_t size)
    {
        // Empty input, or input over maximumSize, fails before parsing. The limit also keeps the
        // int cast below in range.
        if (parser == nullptr || size == 0 || size > StrictXml::maximumSize)
            return false;

        // XML_TRUE marks this as the final piece, so expat also requires a complete document.
        // refused is tested too, so any refusal fails the check whatever the parse status.
        return XML_Parse (parser, static_cast<const char*> (data), (int) size, XML_TRUE) == XML_STATUS_OK
            && ! refused;
    }

private:
    // One entry per open element. It records whether the element has held non-blank text or a
    // child element yet; the two may not both become true.
    struct Level
    {
        bool hasText = false;
        bool hasElement = false;
    };

    void refuse()
    {
        refused = true;
        // Stopping ends the parse. refused also makes handlers that may still be called return
        // early.
        XML_StopParser (parser, XML_FALSE);
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = *static_cast<Checker*> (userData);

        if (self.refused)
            return;

        // levels has one entry per open element, so with maximumDepth 32 a 33rd nested element is
        // refused.
        if (! isPlainName (name) || (int) self.levels.size() >= StrictXml::maximumDepth)
            return self.refuse();

        // attributes alternates names and values up to a null, so stepping by two visits only the
        // names.
        for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
            if (! isPlainName (*attribute))
                return self.refuse();

        if (! self.levels.empty())
        {
            // Text and elements side by side are not written back intact by JUCE.
            if (self.levels.back().hasText)
                return self.refuse();

            self.levels.back().hasElement = true;
        }

        self.levels.push_back ({});
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = *static_cast<Checker*> (userData);

        if (! self.levels.empty())
            self.levels.pop_back();
    }

    static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
    {
        auto& self = *static_cast<Checker*> (userData);

        if (self.refused || self.levels.empty())
            return;

        // Blank text between elements is allowed. The first other character marks the element as
        // holding text, or refuses it when it already holds a child. Every call expat makes for a
        // text run is checked.
        for (int i = 0; i < length; ++i)
        {
            if (! isXmlWhiteSpace (text[i]))
            {
                if (self.levels.back().hasElement)
                    return self.refuse();

                self.levels.back().hasText = true;
                return;
            }
        }
    }

    // Each construct JUCE's reader cannot take refuses the document as soon as expat reports it.
    static void XMLCALL refuseDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Checker*> (userData)->refuse();
    }

    static void XMLCALL refuseInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        static_cast<Checker*> (userData)->refuse();
    }

    static void XMLCALL refuseComment (void* userData, const XML_Char*)
    {
        static_cast<Checker*> (userData)->refuse();
    }

    static void XMLCALL refuseCdata (void* userData)
    {
        static_cast<Checker*> (userData)->refuse();
    }

    XML_Parser parser;
    std::vector<Level> levels;
    bool refused = false;

    JUCE_DECLARE_NON_COPYABLE (Checker)
};
} // namespace

bool StrictXml::isAcceptable (const void* data, size_t size)
{
    if (data == nullptr)
        return false;

    Checker checker;
    return checker.check (data, size);
}

std::unique_ptr<juce::XmlElement> StrictXml::parse (const void* data, size_t size)
{
    if (! isAcceptable (data, size))
        return {};

    // JUCE parses exactly the bytes that passed, read as UTF-8 like the expat parser.
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
}

std::unique_ptr<juce::XmlElement> StrictXml::parse (const juce::File& file)
{
    if (const auto bytes = readFile (file))
        return parse (bytes->getData(), bytes->getSize());

    return {};
}

std::optional<juce::MemoryBlock> StrictXml::readFile (const juce::File& file)
{
    // A missing path or a folder gives none.
    if (! file.existsAsFile())
        return std::nullopt;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return std::nullopt;

    // One byte more than allowed tells a file that is too large, without reading all of it.
    juce::MemoryBlock bytes;
    // With maximumSize 65536, at most 65537 bytes are read. Getting 65537 means the file is
    // larger, and it is refused.
    stream.readIntoMemoryBlock (bytes, (ssize_t) maximumSize + 1);

    if (bytes.getSize() > maximumSize)
        return std::nullopt;

    return bytes;
}
