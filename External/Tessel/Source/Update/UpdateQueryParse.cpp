#include "UpdateQuery.h"

#include "Core/LogLine.h"

namespace
{
constexpr auto parseTag = "void __cdecl UpdateQuery::parse(const class juce::String &)";
}

void UpdateQuery::parse (const juce::String& text)
{
    const auto reply = juce::JSON::parse (text);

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
            const auto available = (int) object->getProperty ("version_available");
            const auto notes = object->getProperty ("release_notes").toString();
            const auto expired = object->hasProperty ("current_version_expired")
                              && (bool) object->getProperty ("current_version_expired");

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
                    message.id = (int) messageObject->getProperty ("id");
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
