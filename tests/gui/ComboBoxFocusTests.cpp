/*
 * Draws a combo box with the dark-mode look-and-feel into an offscreen image and reads single
 * pixels of its outline: a focused, enabled box must get one outline colour only one pixel wide,
 * and a disabled box that holds the focus must keep another. The focus is real, taken through the
 * message loop in a window on the desktop, and the drawing is done only after the loop reports it.
 */
#include <gtest/gtest.h>

#include "LookAndFeel/TesselLookAndFeel.h"

#include "../unit/ImageProbes.h"
#include "DesktopWindow.h"

TEST (ComboBoxDrawing, TheFocusedEnabledBoxIsOutlinedInItsButtonColour)
{
    TesselLookAndFeel lookAndFeel;
    lookAndFeel.setDarkMode (true);

    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (10, 10, 100, 24);
    box.setWantsKeyboardFocus (true);

    // The box must sit in a showing window before grabKeyboardFocus can take effect; the loop
    // below then waits until JUCE reports the focus.
    DesktopWindow window (200, 60);
    window.add (box);

    box.grabKeyboardFocus();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return box.hasKeyboardFocus (false); }));

    const auto draw = [&]
    {
        juce::Image image (juce::Image::ARGB, 100, 24, true);
        juce::Graphics g (image);
        // Draws with the look-and-feel straight into a 100 x 24 image, so only the box's own
        // drawing is measured; the arguments give the box's size, an unpressed state and a 24 px
        // button area from x 76.
        lookAndFeel.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, box);
        return image;
    };

    const auto focused = draw();
    // Pixel (0, 12) is the middle of the left edge and (50, 0) the middle of the top edge.
    EXPECT_TRUE (ImageProbes::coloursClose (focused.getPixelAt (0, 12), juce::Colour (0xff000000)));
    EXPECT_TRUE (ImageProbes::coloursClose (focused.getPixelAt (50, 0), juce::Colour (0xff000000)));
    // One pixel further in, the colour must already differ from the outline.
    EXPECT_TRUE (ImageProbes::coloursClose (focused.getPixelAt (1, 12), juce::Colour (0xff222222))) << "1 px wide";

    // Clears the box's pointer to the look-and-feel before the locals are destroyed.
    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxDrawing, ADisabledBoxThatHoldsTheFocusKeepsThePlainOutline)
{
    TesselLookAndFeel lookAndFeel;
    lookAndFeel.setDarkMode (true);

    // JUCE takes the focus from a box inside a window when it is disabled; a box that is a
    // window of its own can hold it while disabled.
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (100, 100, 100, 24);
    box.setWantsKeyboardFocus (true);
    box.setEnabled (false);
    // With its own peer the box is a window itself, so nothing takes the focus away when it is
    // disabled.
    box.addToDesktop (0);
    box.setVisible (true);
    box.toFront (true);
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return box.isShowing() && box.getPeer() != nullptr; }));

    box.grabKeyboardFocus();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return box.hasKeyboardFocus (false); }));
    // Confirms the box is both disabled and focused, the combination the drawing below covers.
    ASSERT_FALSE (box.isEnabled());

    juce::Image image (juce::Image::ARGB, 100, 24, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, box);
    }

    EXPECT_TRUE (ImageProbes::coloursClose (image.getPixelAt (0, 12), juce::Colour (0xff555555)));
    EXPECT_TRUE (ImageProbes::coloursClose (image.getPixelAt (50, 0), juce::Colour (0xff555555)));

    // Takes the box off the desktop before its look-and-feel is cleared and the locals go.
    box.removeFromDesktop();
    box.setLookAndFeel (nullptr);
}
