#pragma once

#include "PluginHost.h"

// Opens and closes the plug-in's message card over and over, as a user reading the maker's
// messages in one instance after another would. Each instance makes its update check once,
// two seconds after it is made; each is made a cycle ahead, so it finds its message waiting.
// A cycle opens the instance's editor, waits for the card's web view (a child process of
// this one), leaves it open a moment and closes the editor and the instance.
struct MessageCards
{
    struct Options
    {
        int cycles = 50;
        int settleMilliseconds = 500;   // how long each web view stays open
    };

    // Returns, as JSON, the cycles run, how many showed a web view, the programs the web
    // views ran in, the slowest close and how many child processes are left afterwards.
    static juce::var run (const juce::File& bundle, const Options& options, juce::String& error);
};
