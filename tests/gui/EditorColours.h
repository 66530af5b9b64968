#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel.h"
#include "LookAndFeel/TesselColourIds.h"

// The editor's own colours in the scheme the desktop gives it, as the host program shows
// them under the same X server (light under the suite's Xvfb).
struct EditorColours
{
    EditorColours()
    {
        LookAndFeel lookAndFeel;
        background = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
        backdrop = background.overlaidWith (lookAndFeel.findColour (TesselColourIds::overlayBackdropColourId));
        card = lookAndFeel.findColour (juce::AlertWindow::backgroundColourId);
    }

    // The host program's step that waits until the editor shows the colour at the point:
    // a card opens or closes in its own time.
    static juce::String waitFor (juce::Point<int> point, juce::Colour colour)
    {
        return "wait-colour:" + juce::String (point.x) + "," + juce::String (point.y) + "," + colour.toDisplayString (false);
    }

    juce::Colour background, backdrop, card;
};
