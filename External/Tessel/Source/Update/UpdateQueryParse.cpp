#include "UpdateQuery.h"

#include "Core/LogLine.h"
#include "ReplyJson.h"

#include <charconv>

namespace
{
constexpr auto parseTag = "void __cdecl UpdateQuery::parse(const class juce::String &)";

// The number a text starts with, read with the C++ library: JUCE's text-to-number readers
// overflow on long digit runs. No number reads as 0; beyond a double's range as very large.
double readLeadingNumber (const juce::String& text)
{
    const auto number = text.trim().toStdString();
    const auto* start = number.data() + (number.rfind ('+', 0) == 0 ? 1 : 0);
    double value = 0.0;
    const auto error = std::from_chars (start, number.data() + number.size(), value).ec;

    if (error == std::errc::result_out_of_range)
    {
        const auto tiny = number.find ("e-") != std::string::npos || number.find ("E-") != std::string::npos;
        return tiny ? 0.0 : (*start == '-' ? -1.0e300 : 1.0e300);
    }

    return error == std::errc() ? value : 0.0;
}

// A number from the reply as an int: out of range it is clamped, and what is no number
// (or not finite) counts as 0.
int toInt (const juce::var& value)
{
    const auto number = value.isString() ? readLeadingNumber (value.toString()) : (double) value;

    if (! std::isfinite (number))
        return 0;

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
}

// A flag from the reply, read as JUCE reads one, but with a text's number read safely.
bool toBool (const juce::var& value)
{
    if (value.isString())
        return toInt (value) != 0 || value.toString().trim().equalsIgnoreCase ("true");

    return (bool) value;
}
} // namespace

juce::String UpdateQuery::decodeReply (const juce::MemoryBlock& body)
{
    // JUCE decodes invalid UTF-8 past the end of its input, so the bytes are checked first,
    // with room behind them for the check's own look-ahead. A reply that is not UTF-8 is
    // not JSON either.
    juce::MemoryBlock padded (body.getSize() + 8, true);
    padded.copyFrom (body.getData(), 0, body.getSize());

    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (padded.getData()), (int) body.getSize()))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (padded.getData()), (int) body.getSize());
}

void UpdateQuery::parse (const juce::String& text)
{
    const auto reply = ReplyJson::parse (text);

    if (auto* object = reply.getDynamicObject())
    {
        if (! object->hasProperty ("uuid"))
        {
            LogLine (parseTag) << "No response UUID";
            return;
        }

        // Exact comparison: a reply for another installation is not ours, whatever it says.
        if (object->getProperty ("uuid").toString() != uuid)
        {
            LogLine (parseTag) << "Request and response UUID don't match";
            return;
        }

        if (object->hasProperty ("status"))
        {
            const auto available = toInt (object->getProperty ("version_available"));
            const auto notes = object->getProperty ("release_notes").toString();
            const auto expired = object->hasProperty ("current_version_expired")
                              && toBool (object->getProperty ("current_version_expired"));

            if (options.version < available)
            {
                updatesFound = true;
                latestVersion.version = available;
                latestVersion.releaseNotes = notes;
                latestVersion.download = parseDownloadInfo (object);
                latestVersion.currentVersionExpired = expired;
                parseWhitelist (latestVersion.whitelist, object);
            }

            if (const auto* elements = object->getProperty ("messages").getArray())
            {
                for (const auto& element : *elements)
                {
                    // Only objects can carry a message's keys; anything else is no message.
                    auto* messageObject = element.getDynamicObject();

                    if (messageObject == nullptr)
                        continue;

                    updatesFound = true;

                    Message message;
                    parseWhitelist (message.whitelist, messageObject);
                    message.id = toInt (messageObject->getProperty ("id"));
                    message.url = messageObject->getProperty ("url").toString();
                    message.download = parseDownloadInfo (messageObject);
                    messages.push_back (std::move (message));
                }
            }
        }
    }

    if (updatesFound)
        updatesAvailable.fire();
}

UpdateQuery::DownloadInfo UpdateQuery::parseDownloadInfo (juce::DynamicObject* object)
{
    jassert (object != nullptr);

    DownloadInfo info;
    info.url = object->getProperty ("download").toString();
    info.sha256 = object->getProperty ("sha256").toString();
    info.signature = object->getProperty ("signature").toString();
    info.fileName = object->getProperty ("file_name").toString();
    info.afterDownloadAction = object->getProperty ("after_download_action").toString();
    return info;
}

void UpdateQuery::parseWhitelist (juce::StringArray& list, juce::DynamicObject* object)
{
    jassert (object != nullptr);

    if (const auto* entries = object->getProperty ("whitelist").getArray())
        for (const auto& entry : *entries)
            list.add (entry.toString());
}

bool UpdateQuery::hasUpdates() const
{
    return updatesFound;
}

void UpdateQuery::clearUpdates()
{
    updatesFound = false;
}

std::vector<UpdateQuery::Message> UpdateQuery::getMessages() const
{
    return messages;
}

UpdateQuery::VersionInfo UpdateQuery::getLatestVersion() const
{
    return latestVersion;
}
