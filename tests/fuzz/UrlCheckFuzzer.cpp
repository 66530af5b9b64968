// Any address handed to the opener, checked in a UTF-8 locale as GTK and Qt hosts set one:
// an address that passes starts with one of the allowed schemes in ASCII letters of either
// case, and holds no control character and no quote.
#include "FuzzSupport.h"

#include "Platform/Desktop/UrlLauncher.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>

namespace
{
std::string asciiLowerCaseSchemeOf (const std::string& bytes)
{
    std::string scheme = bytes.substr (0, bytes.find (':'));

    for (auto& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    return scheme;
}

bool holdsForbiddenByte (const juce::String& text)
{
    for (const auto c : text)
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == '"' || c == '\'' || c == '`')
            return true;

    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();
    static const bool localeSet = std::setlocale (LC_ALL, "C.UTF-8") != nullptr;

    if (! localeSet)
        std::abort();

    // Addresses come out of the parsed reply, whose reader writes each character afresh as
    // UTF-8: JUCE's strings keep overlong forms as they are, and then copy them wrongly.
    const auto address = FuzzSupport::toParsedText (data, size);
    const auto bytes = address.toStdString();

    const struct
    {
        int schemes;
        std::initializer_list<const char*> names;
    } checks[] {
        { UrlLauncher::webSchemes, { "http", "https" } },
        { UrlLauncher::mailto, { "mailto" } },
    };

    for (const auto& check : checks)
    {
        if (! UrlLauncher::isAcceptable (address, check.schemes))
            continue;

        const auto scheme = asciiLowerCaseSchemeOf (bytes);

        if (std::none_of (check.names.begin(), check.names.end(), [&] (const char* name) { return scheme == name; })
            || holdsForbiddenByte (address))
            std::abort();
    }

    return 0;
}
