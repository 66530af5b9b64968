#pragma once

#include "PluginHost.h"

// Opens the plug-in's editor on the desktop, as a DAW shows it, keeps audio running through
// the plug-in meanwhile, and captures what the X server shows of the editor.
struct EditorSnapshot
{
    struct Options
    {
        int width = 0;              // resize to this width once open; 0 keeps the editor's own
        int settleMilliseconds = 1500;
        juce::File audioFile;       // looped through the plug-in; the drum loop when empty
        juce::File imageFile;
        juce::StringArray steps;    // scripted input once the editor is open (ScriptedInput)
    };

    // Returns the editor's size and whether the snapshot was written, as JSON.
    static juce::var run (PluginHost& host, const Options& options, juce::String& error);
};
