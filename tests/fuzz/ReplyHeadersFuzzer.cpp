// Any header lines on the update check's redirect chain, as curl hands them over one by one;
// the signature header found among them goes to the signature check.
#include "FuzzSupport.h"

#include "Platform/Http/ResponseHeaders.h"
#include "Update/UpdateQuery.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();

    ResponseHeaders headers;
    const auto* text = reinterpret_cast<const char*> (data);
    size_t start = 0;

    for (size_t i = 0; i < size; ++i)
    {
        if (text[i] == '\n')
        {
            headers.addLine (text + start, i + 1 - start);
            start = i + 1;
        }
    }

    headers.addLine (text + start, size - start);

    const auto pairs = headers.toStringPairArray();
    const juce::MemoryBlock body ("{}", 2);
    checkSignature (body, pairs["X-Updater-Signature"], FuzzSupport::getProductKey());
    return 0;
}
