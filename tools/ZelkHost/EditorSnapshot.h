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

        // Run in order once the editor is open (and resized), before the final snapshot:
        //   wait:<ms>             keep the message loop running
        //   click:<x>,<y>         a left click at that point of the editor, through XTest
        //   key:<keysym>          a key press and release through XTest (Escape, Return, a, ...)
        //   snapshot:<file.png>   write what the X server shows of the editor
        //   probe:<name>          record this process's thread names and child processes
        //   close                 close the editor now and record how long that took
        juce::StringArray steps;
    };

    // Returns the editor's size and whether the snapshot was written, as JSON.
    static juce::var run (PluginHost& host, const Options& options, juce::String& error);
};
