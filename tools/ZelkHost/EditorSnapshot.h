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

        // Instead of the editor that the steps use: open and close it this many times, each
        // time letting it wait this long before it goes on screen, as a slow host does, and
        // record the width each one settles at.
        int reopenCount = 0;
        int attachDelayMilliseconds = 0;
        juce::File audioFile;       // looped through the plug-in; the drum loop when empty
        juce::File imageFile;

        // Run in order once the editor is open (and resized), before the final snapshot:
        //   wait:<ms>             keep the message loop running
        //   click:<x>,<y>         a left click at that point of the editor, through XTest
        //   right-click:<x>,<y>   the same with the right button
        //   move:<x>,<y>          the pointer to that point of the editor
        //   key:<keysym>          a key press and release through XTest (Escape, Return, a, ...)
        //   snapshot:<file.png>   write what the X server shows of the editor
        //   snapshot-menu:<file>  write what the open popup menu (a window of its own) shows
        //   click-menu            a left click in the middle of the open popup menu
        //   probe:<name>          record this process's thread names and child processes
        //   close                 close the editor now and record how long that took
        juce::StringArray steps;
    };

    // Returns the editor's size, whether the snapshot was written, how long each step took and
    // the number of X errors so far, as JSON.
    static juce::var run (PluginHost& host, const Options& options, juce::String& error);
};
