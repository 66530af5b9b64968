/*
 * Checks that the knob's outline and the linear slider's thumb react to hovering, pressing and
 * dragging, using a real window on the test display whose pointer is moved through XTest. rimAlpha
 * snapshots the whole knob and reads one pixel of its rim. thumbColour paints only the thumb onto
 * a blank image. The fixture must make the window ready, add the knob and move the pointer away
 * before recording the thin-outline baseline that the knob tests compare against.
 */
#include <gtest/gtest.h>

#include "LookAndFeel.h"
#include "LookAndFeel/TesselLookAndFeel.h"

#include "DesktopWindow.h"

namespace
{
// Alpha of the top pixel of the knob's outer rim, where the outline is drawn over
// nothing: 0.7 px of the outline cover 35 % of it, 1 px cover 50 %.
int rimAlpha (juce::Slider& slider)
{
    // Row 0 is the knob's top edge and x = 64 is near the middle of its 130 px width, so this
    // pixel holds only the outline's top.
    const auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
    return image.getPixelAt (64, 0).getAlpha();
}

juce::Colour thumbColour (TesselLookAndFeel& lookAndFeel, juce::Slider& slider)
{
    juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);

    {
        // The inner scope ends the Graphics context before the pixel is read from the image.
        juce::Graphics g (image);
        // The thumb is drawn at slider position 100 on an otherwise empty image, so the pixel at x
        // = 100 shows only the thumb's state colour.
        lookAndFeel.drawLinearSliderThumb (g, 0, 0, slider.getWidth(), slider.getHeight(), 100.0f, 0.0f, 0.0f,
                                           juce::Slider::LinearHorizontal, slider);
    }

    return image.getPixelAt (100, 10);
}
} // namespace

// A product knob in a window on the test display, in the dark scheme.
class KnobUnderTheMouse : public testing::Test
{
protected:
    void SetUp() override
    {
        lookAndFeel.setDarkMode (true);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setBounds (20, 20, 130, 130);

        window = std::make_unique<DesktopWindow> (300, 200);
        // A fatal failure in SetUp skips the test body.
        ASSERT_TRUE (window->isReady()) << "the display has no XTest pointer (libxtst6)";
        window->add (knob);

        ASSERT_TRUE (window->moveAway (knob));
        // This runs with the pointer away from the knob, so thin holds the idle outline's alpha.
        thin = rimAlpha (knob);
    }

    void TearDown() override
    {
        // The window goes first, then the look-and-feel is detached while the fixture's
        // lookAndFeel still exists.
        window.reset();
        knob.setLookAndFeel (nullptr);
    }

    LookAndFeel lookAndFeel;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    std::unique_ptr<DesktopWindow> window;
    int thin = 0;
};

TEST_F (KnobUnderTheMouse, OutlineThickensOnlyWhileTheMouseIsOverTheEnabledKnob)
{
    // 89 is 35 % of 255, the 0.7 px outline; 128 below is 50 %, the 1 px one.
    EXPECT_NEAR (thin, 89, 12);

    ASSERT_TRUE (window->moveOver (knob, { 65, 65 }));
    EXPECT_NEAR (rimAlpha (knob), 128, 12);

    knob.setEnabled (false);
    // The pointer is still over the knob here, so only the disabled state can bring back the thin
    // outline.
    EXPECT_EQ (rimAlpha (knob), thin) << "a disabled knob keeps the thin outline";
    knob.setEnabled (true);

    ASSERT_TRUE (window->moveAway (knob));
    EXPECT_EQ (rimAlpha (knob), thin);
}

TEST_F (KnobUnderTheMouse, OutlineStaysThickWhileTheKnobIsDraggedFromOutside)
{
    ASSERT_TRUE (window->moveOver (knob, { 65, 65 }));
    ASSERT_TRUE (window->press (knob));

    // Off the knob with the button still down: no longer under the mouse, still dragged.
    ASSERT_TRUE (window->dragTo (knob, { 200, 65 }));
    // This proves the pointer really left the knob, so the thick outline is due to the drag alone.
    ASSERT_FALSE (knob.isMouseOver());
    EXPECT_NEAR (rimAlpha (knob), 128, 12);

    ASSERT_TRUE (window->release (knob));
    ASSERT_TRUE (window->moveAway (knob));
    EXPECT_EQ (rimAlpha (knob), thin);
}

TEST (SliderHover, LinearThumbBrightensUnderTheMouseAndDarkensWhilePressed)
{
    TesselLookAndFeel lookAndFeel;

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setBounds (20, 20, 200, 40);

    {
        // The window lives in this scope so that it is destroyed before the slider's look-and-feel
        // is cleared.
        DesktopWindow window (300, 200);

        if (! window.isReady())
            FAIL() << "the display has no XTest pointer (libxtst6)";

        window.add (slider);

        ASSERT_TRUE (window.moveAway (slider));
        EXPECT_EQ (thumbColour (lookAndFeel, slider).getARGB(), 0xffd5d5d5u);

        ASSERT_TRUE (window.moveOver (slider, { 100, 20 }));
        EXPECT_EQ (thumbColour (lookAndFeel, slider).getARGB(), 0xffdadadau);

        ASSERT_TRUE (window.press (slider));
        EXPECT_EQ (thumbColour (lookAndFeel, slider).getARGB(), 0xffbdbdbdu);

        // Dragged off the slider with the button still down.
        ASSERT_TRUE (window.dragTo (slider, { 100, 120 }));
        // The button is still held after leaving the slider, so the press colour must persist
        // outside it.
        ASSERT_TRUE (slider.isMouseButtonDown());
        EXPECT_EQ (thumbColour (lookAndFeel, slider).getARGB(), 0xffb9b9b9u);

        ASSERT_TRUE (window.release (slider));
        // After release, with the pointer off the slider, the idle colour returns exactly.
        EXPECT_EQ (thumbColour (lookAndFeel, slider).getARGB(), 0xffd5d5d5u);
    }

    slider.setLookAndFeel (nullptr);
}
