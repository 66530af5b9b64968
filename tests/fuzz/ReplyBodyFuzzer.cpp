// Any body of a reply whose signature verified: decoded and parsed, nothing else.
#include "FuzzSupport.h"

#include "Update/UpdateQuery.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();

    UpdateQuery::Options options;
    options.version = 0x10000;
    UpdateQuery query (options);
    query.uuid = "u";

    query.parse (UpdateQuery::decodeReply (juce::MemoryBlock (data, size)));
    return 0;
}
