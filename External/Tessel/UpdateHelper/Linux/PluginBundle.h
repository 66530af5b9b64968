#pragma once

#include <juce_core/juce_core.h>

// Where the loadable library lies in a VST3 bundle installed in a folder.
struct PluginBundle
{
    // <folder>/Zelk.vst3/Contents/<machine>-linux/Zelk.so, the file a host maps.
    static juce::File getVst3Library (const juce::File& folder);
};
