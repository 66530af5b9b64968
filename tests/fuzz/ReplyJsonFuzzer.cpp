// Any body of a reply: whatever JUCE's JSON reader accepts from a text that passed the
// pre-check must lie within the pre-check's bounds. A difference means the scan and the
// reader read the text in different ways, which is how the bounds are got around.
#include "FuzzSupport.h"

#include "Update/ReplyJson.h"
#include "Update/UpdateQuery.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// A number of more integer digits than the bounds allow reads as at least 10^18.
constexpr juce::int64 smallestRefusedInteger = 1000000000000000000LL;

int getDepth (const juce::var& value)
{
    int deepest = 0;

    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            deepest = juce::jmax (deepest, getDepth (element));
    else if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            deepest = juce::jmax (deepest, getDepth (property.value));
    else
        return 0;

    return deepest + 1;
}

bool holdsRefusedInteger (const juce::var& value)
{
    if (value.isInt64())
    {
        const auto number = (juce::int64) value;
        return number >= smallestRefusedInteger || number <= -smallestRefusedInteger;
    }

    if (const auto* array = value.getArray())
        return std::any_of (array->begin(), array->end(), holdsRefusedInteger);

    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (holdsRefusedInteger (property.value))
                return true;

    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();

    const auto text = UpdateQuery::decodeReply (juce::MemoryBlock (data, size));

    if (! ReplyJson::isWithinReaderLimits (text))
        return 0;

    const auto reply = juce::JSON::parse (text);

    if (getDepth (reply) > ReplyJson::maximumNestingDepth || holdsRefusedInteger (reply))
        std::abort();

    return 0;
}
