#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The response headers of a reply, collected line by line as they arrive. Header bytes are
// ASCII: any other byte (and any control byte but the tab) is dropped, so no header text
// is ever decoded as UTF-8. A status line starts a new response of a redirect chain and
// drops the headers before it. Each line costs the same however many came before it, so a
// reply with very many headers cannot stall the client.
class ResponseHeaders
{
public:
    void addLine (const char* data, size_t size);
    void clear();

    int size() const noexcept { return (int) entries.size(); }

    // Names compare ignoring case; a repeated header's values are joined with commas, as
    // juce::WebInputStream joins them.
    juce::StringPairArray toStringPairArray() const;

private:
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_map<std::string, size_t> indexByLowerCaseName;
};
