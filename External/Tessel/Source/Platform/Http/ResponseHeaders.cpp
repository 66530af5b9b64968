/*
 * Collects a response's header lines, one at a time, into name and value pairs kept in arrival
 * order. A lower-case index makes names that differ only in case share one entry. A status line
 * starting with "HTTP/" empties both, so only the headers after the last status line remain.
 */
#include "ResponseHeaders.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace
{
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t';
}

std::string trimmed (const std::string& text)
{
    auto start = text.begin();
    auto end = text.end();

    while (start != end && isSpace (*start))
        ++start;

    while (end != start && isSpace (*(end - 1)))
        --end;

    return { start, end };
}

std::string toLowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (char c) { return (char) std::tolower ((unsigned char) c); });
    return text;
}
} // namespace

void ResponseHeaders::addLine (const char* data, size_t size)
{
    std::string line;
    line.reserve (size);

    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = (unsigned char) data[i];

        // Control bytes, DEL and bytes of 0x80 and above are dropped. Tab is kept so that trimmed
        // can strip it around names and values.
        if ((byte >= 0x20 && byte < 0x7f) || byte == '\t')
            line.push_back ((char) byte);
    }

    if (line.size() >= 5 && toLowerCase (line.substr (0, 5)) == "http/")
    {
        clear();
        return;
    }

    const auto colon = line.find (':');

    // A line with no colon, such as the blank line ending the headers, adds nothing.
    if (colon == std::string::npos)
        return;

    auto name = trimmed (line.substr (0, colon));
    auto value = trimmed (line.substr (colon + 1));
    auto key = toLowerCase (name);

    if (const auto found = indexByLowerCaseName.find (key); found != indexByLowerCaseName.end())
    {
        auto& existing = entries[found->second].second;

        // A repeated name joins its value to the first with a comma. "Vary: a" then "vary: b"
        // gives "a,b", stored under the first spelling, "Vary".
        if (existing.empty())
            existing = std::move (value);
        else
            existing.append (",").append (value);

        return;
    }

    indexByLowerCaseName.emplace (std::move (key), entries.size());
    entries.emplace_back (std::move (name), std::move (value));
}

void ResponseHeaders::clear()
{
    entries.clear();
    indexByLowerCaseName.clear();
}

juce::StringPairArray ResponseHeaders::toStringPairArray() const
{
    // The names are unique ignoring case already; adding them as a map avoids the search
    // that adding one pair at a time would make for each.
    std::map<juce::String, juce::String> map;

    for (const auto& [name, value] : entries)
        map.emplace (juce::String (name.c_str()), juce::String (value.c_str()));

    // true makes the result compare its keys ignoring case, matching how the entries were merged.
    juce::StringPairArray result (true);
    result.addMap (map);
    return result;
}
