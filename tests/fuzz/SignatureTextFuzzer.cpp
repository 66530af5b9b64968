// Any signature text (ASCII, as header values are) against the product's key.
#include "FuzzSupport.h"

#include "Update/UpdateQuery.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();
    static const juce::MemoryBlock body ("{\"uuid\": \"u\"}", 13);

    std::string text;

    for (size_t i = 0; i < size; ++i)
        if (data[i] >= 0x20 && data[i] < 0x7f)
            text.push_back ((char) data[i]);

    checkSignature (body, juce::String (text.c_str()), FuzzSupport::getProductKey());
    return 0;
}
