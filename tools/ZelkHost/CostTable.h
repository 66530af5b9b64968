#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the plug-in costs beside the plug-ins a user would chain instead: the drum loop at
// 48 kHz in stereo, in blocks of 512, through Zelk at several knob positions, through each
// of the other plug-ins alone and through all of them in series, one after the other in
// every round so that all see the same machine load. The cost is the processor time of the
// processing calls as per cent of the audio's duration (per cent of one core).
struct CostTable
{
    struct Options
    {
        juce::File zelkBundle;
        std::vector<float> knobs { 0.125f, 0.5f, 0.875f };
        juce::StringArray otherPlugins;     // LV2 URIs
        double seconds = 10.0;
        int rounds = 5;
    };

    // Each configuration's median over the rounds, and Zelk's ratio to the chain, as JSON.
    static juce::var run (const Options& options, juce::String& error);
};
