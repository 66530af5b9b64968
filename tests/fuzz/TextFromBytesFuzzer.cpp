// Any bytes made into a juce::String in every way JUCE makes one from UTF-8, with a length
// and without: each holds the bytes up to the first zero byte, and its counts of characters
// and bytes, its copies, comparisons and what is appended to it agree with them.
#include "FuzzSupport.h"

#include "TextFromBytes.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();

    if (TextFromBytes::findDisagreement (std::string (reinterpret_cast<const char*> (data), size)).isNotEmpty())
        std::abort();

    return 0;
}
