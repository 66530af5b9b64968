#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// WAV input and output for the host program and the tests. Output is 32-bit float, so a
// rendering reads back bit for bit.
struct WavFiles
{
    static bool read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate);
    static bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);
};
