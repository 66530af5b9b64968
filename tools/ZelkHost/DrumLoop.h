#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short, deterministic drum loop (kick, snare and hats) to hear the plug-in with.
struct DrumLoop
{
    static juce::AudioBuffer<float> generate (double sampleRate, int numChannels, double seconds);
};
