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

    DesktopWindow window (200, 60);
    window.add (box);

    box.grabKeyboardFocus();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return box.hasKeyboardFocus (false); }, 3000));

    const auto draw = [&]
    {
        juce::Image image (juce::Image::ARGB, 100, 24, true);
        juce::Graphics g (image);
        lookAndFeel.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, box);
        return image;
    };

    const auto focused = draw();
    EXPECT_TRUE (ImageProbes::coloursClose (focused.getPixelAt (0, 12), juce::Colour (0xff000000)));
    EXPECT_TRUE (ImageProbes::coloursClose (focused.getPixelAt (50, 0), juce::Colour (0xff000000)));
    EXPECT_TRUE (ImageProbes::coloursClose (focused.getPixelAt (1, 12), juce::Colour (0xff222222))) << "1 px wide";

    // Disabled, the focused box takes the plain outline colour.
    box.setEnabled (false);
    EXPECT_TRUE (ImageProbes::coloursClose (draw().getPixelAt (0, 12), juce::Colour (0xff555555)));

    box.setLookAndFeel (nullptr);
}
