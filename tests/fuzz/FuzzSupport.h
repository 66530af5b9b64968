#pragma once

#include <juce_events/juce_events.h>

#include "AudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// What the fuzz targets share: JUCE set up once per process, a processor whose update check
// stays off, a scratch folder and the product's key.
namespace FuzzSupport
{
struct Juce
{
    juce::ScopedJuceInitialiser_GUI initialiser;
};

struct Processor : public AudioProcessor
{
    Processor() { updateCheckTimer.stopTimer(); }
};

inline juce::File getScratchFolder()
{
    static const auto folder = [] {
        auto created = juce::File::createTempFile ("zelk-fuzz");
        created.createDirectory();
        return created;
    }();

    return folder;
}

inline const juce::RSAKey& getProductKey()
{
    static const juce::RSAKey key (AudioProcessor::getUpdateQueryOptions().publicKey);
    return key;
}
} // namespace FuzzSupport
