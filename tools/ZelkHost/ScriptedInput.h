#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// Drives the X server's real pointer and keyboard over the open editor (through the XTest
// extension), so that the plug-in receives input exactly as from a user. Steps, in
// editor coordinates:
//   move x,y | click x,y | right-click x,y | key <X key name> | wait <ms>
//   snapshot <file.png>       what the editor shows
//   snapshot-menu <file.png>  the open popup menu, a window of its own
//   click-menu                a click in the middle of the open popup menu
struct ScriptedInput
{
    using Capture = std::function<juce::Image (unsigned long window, juce::Rectangle<int> area)>;
    using Wait = std::function<void (int milliseconds)>;

    // Runs the steps in order; one result per step: "ok" or why it failed.
    static juce::var run (juce::Component& editor, const juce::StringArray& steps, const Capture& capture, const Wait& wait);
};
