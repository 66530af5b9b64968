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
// JUCE stays set up until the process ends: tearing it down among the other statics at
// exit would free its shut-down list twice. Held through a static pointer, it is no leak.
inline void initialiseJuce()
{
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
}

struct Processor : public AudioProcessor
{
    Processor() { updateCheckTimer.stopTimer(); }
};

// One processor for the whole run, kept like JUCE itself.
inline Processor& getProcessor()
{
    initialiseJuce();
    static auto* processor = new Processor();
    return *processor;
}

inline juce::File getScratchFolder()
{
    static const auto folder = [] {
        auto created = juce::File::createTempFile ("zelk-fuzz");
        created.createDirectory();
        return created;
    }();

    return folder;
}

// The bytes as a text from the parsed update reply holds them: a valid UTF-8 input decoded
// and each character written again, as JUCE's JSON reader does; none for other input.
inline juce::String toParsedText (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return {};

    juce::MemoryOutputStream written;

    for (juce::CharPointer_UTF8 character (bytes); character.getAddress() < bytes + size;)
        if (const auto c = character.getAndAdvance(); c != 0)
            written.appendUTF8Char (c);
        else
            break;

    return written.toUTF8();
}

inline const juce::RSAKey& getProductKey()
{
    static const juce::RSAKey key (AudioProcessor::getUpdateQueryOptions().publicKey);
    return key;
}
} // namespace FuzzSupport
