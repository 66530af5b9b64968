#pragma once

#include <juce_core/juce_core.h>

// Opens web pages, mail links and folders in the user's own programs. Every address the
// product hands to the system goes through here: each call names the schemes it accepts,
// and the exact text that passed the check goes to the system's opener as one argument,
// with no shell in between. What does not pass is dropped and logged.
//
// JUCE's own launchers (juce::URL::launchInDefaultBrowser, juce::File::revealToUser) run
// the address through "/bin/sh -c" on Linux, so a page could run commands through them.
struct UrlLauncher
{
public:
    enum Scheme
    {
        http   = 1 << 0,
        https  = 1 << 1,
        mailto = 1 << 2
    };

    static constexpr int webSchemes = http | https;

    // Opens the address when its scheme is one of the allowed ones. False when the
    // address was refused or the opener could not be started.
    static bool open (const juce::String& address, int allowedSchemes);

    // Shows an existing folder given by its absolute path.
    static bool showFolder (const juce::File& folder);

    // The check alone: the scheme is allowed, a web address names a host, and the text
    // holds no control characters and no quotes.
    static bool isAcceptable (const juce::String& address, int allowedSchemes);

private:
    // Starts the opener with the checked text as its one argument.
    static bool launch (const juce::String& argument);
};
