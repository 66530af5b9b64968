// Any text typed into a host's value field (VST3 hands it over as UTF-16) gives a knob
// value from 0 to 1.
#include "FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();

    std::vector<juce::CharPointer_UTF16::CharType> units (size / 2 + 1, 0);
    std::memcpy (units.data(), data, (size / 2) * 2);

    const auto value = AudioProcessor::parameterTextToValue (juce::String (juce::CharPointer_UTF16 (units.data())));

    if (! (value >= 0.0f && value <= 1.0f))
        __builtin_trap();

    return 0;
}
