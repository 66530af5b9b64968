// A host hands any bytes to setStateInformation: they are read or ignored, nothing else.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = FuzzSupport::getProcessor();

    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    // Whatever was read must leave the knob a finite number.
    if (! std::isfinite (processor.parameters.getRawParameterValue ("grel")->load()))
        __builtin_trap();

    return 0;
}
