/*
 * Draws rotary and linear sliders with TesselLookAndFeel, or with the LookAndFeel derived from it,
 * into images and checks single pixels against the expected geometry and colours. Rotary tests
 * draw through Knob, which sets up a slider and calls drawRotarySlider as the slider's paint does.
 * They probe points given by angle and radius around arcCentreOf with polar and name each pixel
 * with classify against the dark or light Scheme. Linear tests call drawLinearSliderBackground and
 * drawLinearSliderThumb directly with pixel positions. Some tests save montages of their images as
 * artefacts to look at.
 */
#include <gtest/gtest.h>

#include "LookAndFeel.h"
#include "LookAndFeel/TesselColourIds.h"
#include "LookAndFeel/TesselLookAndFeel.h"
#include "TestEnvironment.h"

#include "ImageProbes.h"

using ImageProbes::coloursClose;
using ImageProbes::pixelAt;
using ImageProbes::polar;

namespace
{
// The parts of a knob that classify can tell apart; other is any pixel that matches none of the
// colours.
enum class Region { fill, track, body, empty, other };

// Names regions as strings so that EXPECT_STREQ prints readable names on failure.
const char* nameOf (Region region)
{
    switch (region)
    {
        case Region::fill:  return "fill";
        case Region::track: return "track";
        case Region::body:  return "body";
        case Region::empty: return "empty";
        case Region::other: return "other";
    }

    // Reached only for a value outside the enumerators.
    return "?";
}

// dark selects setDarkMode; the colours are what that mode is expected to draw, the body shading
// from bodyTop down to bodyBottom.
struct Scheme
{
    bool dark;
    juce::Colour track, bodyTop, bodyBottom;
};

const Scheme darkScheme  { true,  juce::Colour (0xff0c0c0c), juce::Colour (0xff303030), juce::Colour (0xff222222) };
const Scheme lightScheme { false, juce::Colour (0xff332800), juce::Colour (0xffe3e3e3), juce::Colour (0xffd9d9d9) };
// The fill colour in both schemes, which is why classify tests it before the scheme's own colours.
const juce::Colour accent (0xffffca00);

// Names the part of the knob a pixel shows, by its colour in the given scheme.
Region classify (juce::Colour pixel, const Scheme& scheme)
{
    // Alpha up to 3 counts as empty, so faint coverage is not taken for ink.
    if (pixel.getAlpha() <= 3)
        return Region::empty;

    if (coloursClose (pixel, accent, 3))
        return Region::fill;

    if (coloursClose (pixel, scheme.track, 3))
        return Region::track;

    // The body range is the two gradient ends' red widened by 2: dark 0x22 to 0x30 gives 32 to 50,
    // light 0xd9 to 0xe3 gives 215 to 229.
    const auto low = juce::jmin (scheme.bodyTop.getRed(), scheme.bodyBottom.getRed()) - 2;
    const auto high = juce::jmax (scheme.bodyTop.getRed(), scheme.bodyBottom.getRed()) + 2;
    const auto grey = pixel.getRed() == pixel.getGreen() && pixel.getGreen() == pixel.getBlue();

    // Only opaque, exactly grey pixels count as body, so edges blended with the accent or track
    // fall to other.
    if (pixel.getAlpha() == 255 && grey && pixel.getRed() >= low && pixel.getRed() <= high)
        return Region::body;

    return Region::other;
}

// A rotary slider drawn by a look-and-feel into an image, as the knob's paint does.
struct Knob
{
    // The look-and-feel is also set on the slider, so snapshots through the slider's own paint use
    // it as well.
    explicit Knob (TesselLookAndFeel& lookAndFeelToUse, int width = 130, int height = 130)
        : lookAndFeel (lookAndFeelToUse)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setSize (width, height);
        slider.setLookAndFeel (&lookAndFeel);
    }

    // Detaches the look-and-feel before the slider is destroyed; it is declared before the knob in
    // every test, so it outlives it.
    ~Knob() { slider.setLookAndFeel (nullptr); }

    // sliderPos is the proportion 0 to 1. The image is cleared to transparent and drawn at the
    // origin at the slider's size with the slider's own rotary angles, so image pixels are slider
    // coordinates.
    juce::Image render (float sliderPos)
    {
        juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g (image);
        const auto angles = slider.getRotaryParameters();
        lookAndFeel.drawRotarySlider (g, 0, 0, slider.getWidth(), slider.getHeight(), sliderPos,
                                      angles.startAngleRadians, angles.endAngleRadians, slider);
        return image;
    }

    TesselLookAndFeel& lookAndFeel;
    juce::Slider slider;
};

// The knob's arc centre for a square knob drawn at the origin.
juce::Point<float> arcCentreOf (int size)
{
    // One pixel is inset on each side: a 130 knob has an outer diameter of 128 and its centre at 1
    // + 64 = 65, a 131 knob at 65.5.
    const auto outerSize = (float) (size - 2);
    return { 1.0f + outerSize * 0.5f, 1.0f + outerSize * 0.5f };
}

bool isFullyTransparent (const juce::Image& image)
{
    // Any pixel with non-zero alpha makes the image count as drawn on.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Lays images out side by side on the editor background, for a person to look at.
juce::Image makeMontage (const std::vector<juce::Image>& images, juce::Colour background)
{
    // Each image takes its width plus a 10 px gap, and the height is the tallest image plus 10
    // above and below. For two 130 px images that gives 280 + 10 = 290 wide.
    int width = 0, height = 0;

    for (const auto& image : images)
    {
        width += image.getWidth() + 10;
        height = juce::jmax (height, image.getHeight() + 20);
    }

    juce::Image montage (juce::Image::ARGB, width + 10, height, true);
    juce::Graphics g (montage);
    g.fillAll (background);

    int x = 10;

    for (const auto& image : images)
    {
        g.drawImageAt (image, x, 10);
        x += image.getWidth() + 10;
    }

    return montage;
}
} // namespace

// The ring geometry in the tests below assumes these angles: 1.2 pi to 2.8 pi is 216 to 504
// degrees, a sweep of 288.
TEST (RotarySlider, KnobKeepsJuceDefaultAngles)
{
    juce::Slider slider;
    const auto angles = slider.getRotaryParameters();

    EXPECT_FLOAT_EQ (angles.startAngleRadians, juce::MathConstants<float>::pi * 1.2f);
    EXPECT_FLOAT_EQ (angles.endAngleRadians, juce::MathConstants<float>::pi * 2.8f);
}

TEST (RotarySlider, ValueRingRunsClockwiseFromTheLowerLeftToTheValue)
{
    // With the default angles the ring starts at 216 degrees (lower left), runs over the
    // top and ends at 144 degrees (lower right); the notch fills the gap at the bottom.
    for (const auto& scheme : { darkScheme, lightScheme })
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.setDarkMode (scheme.dark);
        Knob knob (lookAndFeel);
        const auto centre = arcCentreOf (130);

        for (const auto sliderPos : { 0.0f, 0.25f, 0.5f, 1.0f })
        {
            const auto image = knob.render (sliderPos);
            // The angle the fill reaches, e.g. 216 + 288 * 0.25 = 288 degrees.
            const auto valueDegrees = 216.0f + 288.0f * sliderPos;

            for (const auto degrees : { 220.0f, 270.0f, 285.0f, 300.0f, 355.0f, 5.0f, 90.0f, 140.0f })
            {
                // Angles below the start lie past a full turn along the sweep. For example, 5
                // degrees becomes 365: it is track at 0.5 (value 360) and fill at 1.0 (value 504).
                const auto fromStart = degrees < 216.0f ? degrees + 360.0f : degrees;
                const auto expected = fromStart < valueDegrees ? Region::fill : Region::track;
                // Radius 58 lies inside the ring, between the inner radius 52 and the outer radius
                // 64.
                const auto actual = classify (pixelAt (image, polar (centre, degrees, 58.0f)), scheme);

                EXPECT_STREQ (nameOf (actual), nameOf (expected))
                    << (scheme.dark ? "dark" : "light") << ", value " << sliderPos << ", at " << degrees << " degrees";
            }

            // 160 to 200 degrees lie after the end at 144 and before the start at 216.
            for (const auto degrees : { 160.0f, 180.0f, 200.0f })
                EXPECT_STREQ (nameOf (classify (pixelAt (image, polar (centre, degrees, 58.0f)), scheme)), "empty")
                    << "the notch at " << degrees << " degrees";

            // 66.5 is beyond the outer radius of 64 for a 130 knob.
            EXPECT_STREQ (nameOf (classify (pixelAt (image, polar (centre, 315.0f, 66.5f)), scheme)), "empty")
                << "outside the outer radius";
        }
    }
}

TEST (RotarySlider, InnerRadiusFollowsTheInsetWithAFloor)
{
    // At sliderPos 1 the ring is filled at 270 degrees, so the body probe must lie inside the
    // inner radius and the fill probe inside the ring.
    struct Case
    {
        const char* description;
        bool product;
        int size;
        float bodyProbeRadius, fillProbeRadius;
    };

    // Product 130: inner radius 52. Framework 130 (inset 9): 55. Product 40: the body
    // radius 7 is raised to 8 and then to 70 % of the outer radius 19, i.e. 13.3.
    const Case cases[]
    {
        { "product 130", true, 130, 49.5f, 54.5f },
        { "framework 130", false, 130, 53.0f, 58.5f },
        { "product 40", true, 40, 10.5f, 16.5f }
    };

    // Both look-and-feels are built each time and one is chosen; LookAndFeel binds to
    // TesselLookAndFeel&, so it derives from it.
    for (const auto& testCase : cases)
    {
        LookAndFeel product;
        TesselLookAndFeel framework;
        TesselLookAndFeel& lookAndFeel = testCase.product ? product : framework;
        lookAndFeel.setDarkMode (true);

        Knob knob (lookAndFeel, testCase.size, testCase.size);
        const auto image = knob.render (1.0f);
        const auto centre = arcCentreOf (testCase.size);

        // Probes straddle the inner radius: 49.5 and 54.5 around 52, 53 and 58.5 around 55, and
        // 10.5 and 16.5 around 13.3.
        EXPECT_STREQ (nameOf (classify (pixelAt (image, polar (centre, 270.0f, testCase.bodyProbeRadius)), darkScheme)), "body")
            << testCase.description;
        EXPECT_STREQ (nameOf (classify (pixelAt (image, polar (centre, 270.0f, testCase.fillProbeRadius)), darkScheme)), "fill")
            << testCase.description;
    }
}

TEST (RotarySlider, InnerRadiusNeverDropsBelowEightPixels)
{
    // A 20 x 20 product knob has no body left after its inset (bodyRadius 0); the floor of
    // 8 px, 89 % of the outer radius 9, leaves a ring of 1 px. Without the floor the ring
    // would reach in to 70 % of the outer radius, 6.3 px.
    LookAndFeel lookAndFeel;
    lookAndFeel.setDarkMode (true);
    Knob knob (lookAndFeel, 20, 20);
    const auto image = knob.render (1.0f);
    // For size 20 the outer diameter is 18, so the centre is at 10 and the outer radius is 9.
    const auto centre = arcCentreOf (20);

    for (const auto degrees : { 270.0f, 0.0f })
    {
        // 6.5 px lies inside the 8 px floor and is expected to show the track colour, not the
        // fill.
        EXPECT_STREQ (nameOf (classify (pixelAt (image, polar (centre, degrees, 6.5f)), darkScheme)), "track")
            << "inside the inner radius at " << degrees << " degrees";

        // The outline covers part of the ring's outer rim, so only the accent's tint is asked for.
        const auto ring = pixelAt (image, polar (centre, degrees, 8.5f));
        // The accent has red 255 and blue 0, so a difference above 100 still shows the accent when
        // the outline covers part of the pixel.
        EXPECT_GT (ring.getRed() - ring.getBlue(), 100) << "the ring at " << degrees << " degrees is "
                                                        << ImageProbes::describe (ring);
    }
}

TEST (RotarySlider, TinyKnobsDrawWithoutFailing)
{
    // Up to 2 px the outer radius is zero or negative, and JUCE leaves arcs of such radii out.
    for (const auto size : { 0, 1, 2, 3 })
    {
        LookAndFeel lookAndFeel;
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        const auto angles = slider.getRotaryParameters();

        // A 40 x 40 image drawn at 10, 10 leaves room around each tiny knob.
        juce::Image image (juce::Image::ARGB, 40, 40, true);

        {
            juce::Graphics g (image);

            for (const auto sliderPos : { 0.0f, 0.5f, 1.0f })
                lookAndFeel.drawRotarySlider (g, 10, 10, size, size, sliderPos,
                                              angles.startAngleRadians, angles.endAngleRadians, slider);
        }

        // Detached before the slider goes at the end of the iteration, before the look-and-feel
        // declared ahead of it.
        slider.setLookAndFeel (nullptr);
    }
}

TEST (RotarySlider, EqualOrNearlyEqualAnglesDrawWithoutHanging)
{
    // The notch would sweep 2 pi / (end - start): endless for equal angles, millions of
    // turns for nearly equal ones. Such a knob has no ring, only its body and pointer.
    const auto start = juce::MathConstants<float>::pi * 1.2f;
    const std::pair<const char*, float> cases[]
    {
        { "equal", start },
        { "one step apart", std::nextafter (start, 10.0f) },
        { "a thousandth apart", start + 0.001f }
    };

    for (const auto& [description, end] : cases)
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.setDarkMode (true);
        Knob knob (lookAndFeel);
        // Set on the slider itself because the snapshot below draws through the slider's paint,
        // which takes the slider's angles.
        knob.slider.setRotaryParameters (start, end, true);
        knob.slider.setRange (0.0, 1.0);
        knob.slider.setValue (0.5, juce::dontSendNotification);

        const auto image = knob.slider.createComponentSnapshot (knob.slider.getLocalBounds(), true, 1.0f);
        const auto centre = arcCentreOf (130);

        // 64, 90 lies 25 px below the arc centre at 65, inside the body.
        EXPECT_STREQ (nameOf (classify (image.getPixelAt (64, 90), darkScheme)), "body") << description;

        // Where the ring would lie at radius 58, all four directions are empty.
        for (const auto degrees : { 0.0f, 90.0f, 180.0f, 270.0f })
            EXPECT_STREQ (nameOf (classify (pixelAt (image, polar (centre, degrees, 58.0f)), darkScheme)), "empty")
                << description << ", no ring at " << degrees << " degrees";
    }
}

TEST (RotarySlider, PointerPointsAtTheValueFromTheWidgetCentre)
{
    // For an odd size the arc centre lies half a pixel off the widget centre; the pointer
    // uses the widget centre, so a 1 px pointer on a pixel boundary covers both
    // neighbouring pixels by half.
    struct Case { int size; float sliderPos; float degrees; };

    // The positions are chosen to point straight up, left and right: 216 + 288 * 0.5 = 360 (0
    // degrees), 216 + 288 * 0.1875 = 270 and 216 + 288 * 0.8125 = 450 (90 degrees).
    const Case cases[]
    {
        { 130, 0.5f, 0.0f }, { 130, 0.1875f, 270.0f }, { 130, 0.8125f, 90.0f },
        { 131, 0.5f, 0.0f }, { 131, 0.1875f, 270.0f }, { 131, 0.8125f, 90.0f }
    };

    for (const auto& testCase : cases)
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.setDarkMode (true);
        Knob knob (lookAndFeel, testCase.size, testCase.size);
        const auto image = knob.render (testCase.sliderPos);

        // Integer division: 131 / 2 gives 65, half a pixel off the arc centre at 65.5.
        const juce::Point<float> widgetCentre ((float) (testCase.size / 2), (float) (testCase.size / 2));
        // A half-pixel step across the pointer, so side1 and side2 are the two pixels on either
        // side of its line.
        const auto across = polar ({}, testCase.degrees + 90.0f, 0.5f);
        const auto onPointer = polar (widgetCentre, testCase.degrees, 48.0f);
        const auto side1 = pixelAt (image, onPointer + across);
        const auto side2 = pixelAt (image, onPointer - across);
        const auto context = "size " + std::to_string (testCase.size) + ", at " + std::to_string (testCase.degrees);

        // Half pointer (0xb2) over the body (about 0x2a) on both sides.
        EXPECT_NEAR (side1.getRed(), side2.getRed(), 6) << context;
        // Half coverage of 0xb2 over about 0x2a gives about (178 + 42) / 2 = 110, 0x6e, inside
        // this window; full or no coverage would fall outside it.
        EXPECT_GT (side1.getRed(), 0x50) << context;
        EXPECT_LT (side1.getRed(), 0x90) << context;

        // The pointer is 7 px long and ends on the body's rim: nothing of it further in.
        EXPECT_STREQ (nameOf (classify (pixelAt (image, polar (widgetCentre, testCase.degrees, 42.0f)), darkScheme)), "body")
            << context;
    }
}

TEST (RotarySlider, BodyShadesFromBrightenedTopToPlainBottom)
{
    for (const auto& scheme : { darkScheme, lightScheme })
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.setDarkMode (scheme.dark);
        Knob knob (lookAndFeel);
        const auto image = knob.render (0.0f);

        // The gradient runs from y = 13 to y = 117; the body circle spans 12.5 to 116.5.
        EXPECT_TRUE (coloursClose (image.getPixelAt (64, 14), scheme.bodyTop)) << (scheme.dark ? "dark" : "light");
        // y = 115 is next to the body's lower edge and shows the plain bottom colour; y = 65,
        // halfway from 13 to 117, shows the even mix of top and bottom.
        EXPECT_TRUE (coloursClose (image.getPixelAt (64, 115), scheme.bodyBottom)) << (scheme.dark ? "dark" : "light");
        EXPECT_TRUE (coloursClose (image.getPixelAt (64, 65), scheme.bodyTop.interpolatedWith (scheme.bodyBottom, 0.5f)))
            << (scheme.dark ? "dark" : "light");
    }
}

TEST (RotarySlider, DisabledKnobIsGreyAlsoWhenItsParentIsDisabled)
{
    // juce::Component::isEnabled is also false when a parent is disabled, so both ways must give
    // the grey drawing.
    for (const auto disableParent : { false, true })
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.setDarkMode (true);
        const auto centre = arcCentreOf (130);

        // Drawn enabled at the same value, as the reference for the pointer's brightness below.
        Knob enabledKnob (lookAndFeel);
        const auto enabledImage = enabledKnob.render (0.5f);

        Knob knob (lookAndFeel);
        juce::Component parent;
        // Made a child so the parent's disabled state reaches the slider.
        parent.addAndMakeVisible (knob.slider);

        if (disableParent)
            parent.setEnabled (false);
        else
            knob.slider.setEnabled (false);

        const auto image = knob.render (0.5f);
        const auto context = disableParent ? "parent disabled" : "slider disabled";

        // The accent without saturation is white, darkened by 0.4.
        EXPECT_TRUE (coloursClose (pixelAt (image, polar (centre, 270.0f, 58.0f)), juce::Colour (0xffb6b6b6), 1)) << context;

        // 90 degrees (450) is not reached at 0.5, so this is the track, grey and at least 0x20
        // lighter than the enabled dark track.
        const auto track = pixelAt (image, polar (centre, 90.0f, 58.0f));
        EXPECT_EQ (track.getRed(), track.getBlue()) << context;
        EXPECT_GT (track.getRed(), darkScheme.track.getRed() + 0x20) << context;

        // The disabled pointer colour is half transparent in the dark scheme.
        const auto pointerAt = [] (const juce::Image& knobImage) { return knobImage.getPixelAt (65, 17).getRed(); };
        // 65, 17 lies 48 px straight above the centre 65, on the pointer, which points up at value
        // 0.5.
        EXPECT_LT (pointerAt (image), pointerAt (enabledImage) - 0x10) << context;
        EXPECT_GT (pointerAt (image), darkScheme.bodyTop.getRed()) << context;

        // Removed so the slider is no longer a child when parent and knob are destroyed.
        parent.removeChildComponent (&knob.slider);
    }
}

TEST (RotarySlider, SliderPaintDrawsTheKnobAndLeavesPicturesBehind)
{
    std::vector<juce::Image> pictures;

    for (const auto& scheme : { darkScheme, lightScheme })
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.setDarkMode (scheme.dark);
        Knob knob (lookAndFeel);
        knob.slider.setRange (0.0, 1.0);
        const auto centre = arcCentreOf (130);

        for (const auto value : { 0.0, 0.3, 0.5, 1.0 })
        {
            knob.slider.setValue (value, juce::dontSendNotification);
            const auto image = knob.slider.createComponentSnapshot (knob.slider.getLocalBounds(), true, 1.0f);

            // 270 degrees fills once the value passes (270 - 216) / 288 = 0.1875, and 90 degrees
            // (450) only at 1.0; hence the 0.3 and 1.0 thresholds.
            const auto atLeft = classify (pixelAt (image, polar (centre, 270.0f, 58.0f)), scheme);
            const auto atRight = classify (pixelAt (image, polar (centre, 90.0f, 58.0f)), scheme);
            EXPECT_STREQ (nameOf (atLeft), value >= 0.3 ? "fill" : "track") << value;
            EXPECT_STREQ (nameOf (atRight), value >= 1.0 ? "fill" : "track") << value;

            pictures.push_back (image);
        }

        knob.slider.setValue (0.6, juce::dontSendNotification);
        knob.slider.setEnabled (false);
        // One disabled knob at 0.6 closes each scheme's row of pictures.
        pictures.push_back (knob.slider.createComponentSnapshot (knob.slider.getLocalBounds(), true, 1.0f));
    }

    // A mid grey background keeps both dark and light knobs visible in the saved picture.
    ImageProbes::saveArtefact (makeMontage (pictures, juce::Colour (0xff808080)),
                               TestEnvironment::getArtefactsFolder().getChildFile ("rotary-knobs.png"));
}

TEST (LinearSlider, TrackLineAndThumbTriangleSitOnTheMiddle)
{
    struct Case { juce::Slider::SliderStyle style; float sliderPos; };

    // Here sliderPos is a pixel position along the 200 px track, not a proportion.
    const Case cases[]
    {
        { juce::Slider::LinearHorizontal, 20.0f }, { juce::Slider::LinearHorizontal, 100.0f }, { juce::Slider::LinearHorizontal, 180.0f },
        { juce::Slider::LinearVertical, 20.0f },   { juce::Slider::LinearVertical, 100.0f },   { juce::Slider::LinearVertical, 180.0f }
    };

    const juce::Colour thumb (0xffd5d5d5), black (0xff000000);
    std::vector<juce::Image> pictures;

    for (const auto dark : { true, false })
    {
        for (const auto& testCase : cases)
        {
            TesselLookAndFeel lookAndFeel;
            lookAndFeel.setDarkMode (dark);

            const auto horizontal = testCase.style == juce::Slider::LinearHorizontal;
            juce::Slider slider (testCase.style, juce::Slider::NoTextBox);
            slider.setLookAndFeel (&lookAndFeel);
            // 200 x 40 or 40 x 200, so the middle across the track is at 20 in both styles.
            slider.setSize (horizontal ? 200 : 40, horizontal ? 40 : 200);

            juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);

            {
                juce::Graphics g (image);
                lookAndFeel.drawLinearSliderBackground (g, 0, 0, slider.getWidth(), slider.getHeight(),
                                                        testCase.sliderPos, 0.0f, 0.0f, testCase.style, slider);
                lookAndFeel.drawLinearSliderThumb (g, 0, 0, slider.getWidth(), slider.getHeight(),
                                                   testCase.sliderPos, 0.0f, 0.0f, testCase.style, slider);
            }

            slider.setLookAndFeel (nullptr);
            pictures.push_back (image);

            // Maps (along the track, across it) to image coordinates.
            const auto at = [&] (float along, float across)
            {
                // Swaps the coordinates for vertical sliders so one set of checks covers both
                // styles.
                return horizontal ? image.getPixelAt ((int) along, (int) across)
                                  : image.getPixelAt ((int) across, (int) along);
            };

            const auto pos = testCase.sliderPos;
            // A point on the track well away from the thumb: 10 when the thumb is past 100, else
            // 190. There, rows 19 and 20 (40 / 2 - 1 and 40 / 2) must be black, and 17 and 22
            // clear.
            const auto farAway = pos > 100.0f ? 10.0f : 190.0f;
            const auto context = juce::String (horizontal ? "horizontal" : "vertical") + " at " + juce::String (pos)
                               + (dark ? " dark" : " light");

            // A 2 px line in the track colour along the middle, nothing beside it.
            EXPECT_TRUE (coloursClose (at (farAway, 19.0f), black, 0)) << context;
            EXPECT_TRUE (coloursClose (at (farAway, 20.0f), black, 0)) << context;
            EXPECT_EQ (at (farAway, 17.0f).getAlpha(), 0) << context;
            EXPECT_EQ (at (farAway, 22.0f).getAlpha(), 0) << context;

            // The thumb radius is 9: the triangle's tip touches the middle at the value and
            // its base lies 18 px (horizontal) or 8.5 px (vertical) away, above or right.
            if (horizontal)
            {
                // Horizontally the triangle lies above the line; points 10 and 4 px above it at
                // the value are thumb grey, points 7 and 8 px to either side are clear, and y = 24
                // below the line is clear.
                EXPECT_TRUE (coloursClose (at (pos, 10.0f), thumb)) << context;
                EXPECT_TRUE (coloursClose (at (pos, 4.0f), thumb)) << context;
                EXPECT_EQ (at (pos + 7.0f, 10.0f).getAlpha(), 0) << context;
                EXPECT_EQ (at (pos - 8.0f, 10.0f).getAlpha(), 0) << context;
                EXPECT_EQ (at (pos, 24.0f).getAlpha(), 0) << context;
            }
            else
            {
                // Vertically the triangle lies to the right: 25 is inside, 31 is past its base at
                // 28.5, and 15 on the left is clear.
                EXPECT_TRUE (coloursClose (at (pos, 25.0f), thumb)) << context;
                EXPECT_EQ (at (pos + 8.0f, 25.0f).getAlpha(), 0) << context;
                EXPECT_EQ (at (pos - 9.0f, 25.0f).getAlpha(), 0) << context;
                EXPECT_EQ (at (pos, 31.0f).getAlpha(), 0) << context;
                EXPECT_EQ (at (pos, 15.0f).getAlpha(), 0) << context;
            }
        }
    }

    ImageProbes::saveArtefact (makeMontage (pictures, juce::Colour (0xff808080)),
                               TestEnvironment::getArtefactsFolder().getChildFile ("linear-sliders.png"));
}

TEST (LinearSlider, OffsetMovesTheTrackLineOnlyAlongItselfAndTheThumbNotAtAll)
{
    // Drawn at x = 30, y = 15: the line keeps its place across the track (height / 2 - 1 or
    // width / 2 - 1, from the image's edge) and runs from x or y over the track's length.
    struct Case
    {
        juce::Slider::SliderStyle style;
        int x, y, width, height;
        juce::Rectangle<int> line;
    };

    // The line keeps its place across the track despite the offset. Horizontally it is at y = 40 /
    // 2 - 1 = 19 while x starts at 30; vertically it is at x = 19 while y starts at 15, each 200
    // px long and 2 px thick.
    const Case cases[]
    {
        { juce::Slider::LinearHorizontal, 30, 15, 200, 40, { 30, 19, 200, 2 } },
        { juce::Slider::LinearVertical,   30, 15, 40, 200, { 19, 15, 2, 200 } }
    };

    const juce::Colour black (0xff000000);

    for (const auto& testCase : cases)
    {
        TesselLookAndFeel lookAndFeel;
        juce::Slider slider (testCase.style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSize (testCase.width, testCase.height);
        const auto context = testCase.style == juce::Slider::LinearHorizontal ? "horizontal" : "vertical";

        // Each call draws into a fresh 300 x 300 image, large enough for the offset track.
        const auto draw = [&] (int x, int y, bool thumb)
        {
            juce::Image image (juce::Image::ARGB, 300, 300, true);
            juce::Graphics g (image);

            if (thumb)
                lookAndFeel.drawLinearSliderThumb (g, x, y, testCase.width, testCase.height, 100.0f, 0.0f, 0.0f,
                                                   testCase.style, slider);
            else
                lookAndFeel.drawLinearSliderBackground (g, x, y, testCase.width, testCase.height, 100.0f, 0.0f, 0.0f,
                                                        testCase.style, slider);

            return image;
        };

        const auto track = draw (testCase.x, testCase.y, false);
        int linePixels = 0;

        for (int py = 0; py < track.getHeight(); ++py)
        {
            for (int px = 0; px < track.getWidth(); ++px)
            {
                const auto pixel = track.getPixelAt (px, py);

                // Every pixel outside the line must be clear; ASSERT ends the test at the first
                // stray pixel instead of reporting thousands.
                if (testCase.line.contains (px, py))
                    linePixels += coloursClose (pixel, black, 0) ? 1 : 0;
                else
                    ASSERT_EQ (pixel.getAlpha(), 0) << context << ": ink at " << px << ", " << py;
            }
        }

        // All 200 x 2 = 400 pixels of the line must be exact black.
        EXPECT_EQ (linePixels, testCase.line.getWidth() * testCase.line.getHeight()) << context;

        // The thumb sits on the middle taken from the image's edge, whatever the offset.
        const auto thumbAtOffset = draw (testCase.x, testCase.y, true);
        const auto thumbAtOrigin = draw (0, 0, true);
        int differences = 0;

        // The two thumb images are compared pixel by pixel; any offset would show as differences.
        for (int py = 0; py < thumbAtOrigin.getHeight(); ++py)
            for (int px = 0; px < thumbAtOrigin.getWidth(); ++px)
                differences += thumbAtOffset.getPixelAt (px, py) != thumbAtOrigin.getPixelAt (px, py) ? 1 : 0;

        EXPECT_EQ (differences, 0) << context;

        slider.setLookAndFeel (nullptr);
    }
}

TEST (LinearSlider, ThumbHasAOnePixelDarkGreyOutline)
{
    // The thumb radius is 9. The base of the horizontal triangle lies at 41 / 2 - 18 = 2.5
    // and the vertical one's at 40 / 2 + 9 - 0.5 = 28.5, so a 1 px stroke covers exactly one
    // row or column there: outline, with the fill on the inside and nothing outside.
    struct Case
    {
        juce::Slider::SliderStyle style;
        int width, height;
        juce::Point<int> outside, outline, inside;
    };

    // A 1 px stroke centred on 2.5 spans 2.0 to 3.0, exactly row 2, with row 1 outside and row 3
    // inside. Likewise 28.5 gives column 28, with 29 outside and 27 inside.
    const Case cases[]
    {
        { juce::Slider::LinearHorizontal, 200, 41, { 100, 1 }, { 100, 2 }, { 100, 3 } },
        { juce::Slider::LinearVertical,   40, 200, { 29, 100 }, { 28, 100 }, { 27, 100 } }
    };

    for (const auto& testCase : cases)
    {
        TesselLookAndFeel lookAndFeel;
        juce::Slider slider (testCase.style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSize (testCase.width, testCase.height);

        juce::Image image (juce::Image::ARGB, testCase.width, testCase.height, true);

        {
            juce::Graphics g (image);
            lookAndFeel.drawLinearSliderThumb (g, 0, 0, testCase.width, testCase.height, 100.0f, 0.0f, 0.0f,
                                               testCase.style, slider);
        }

        slider.setLookAndFeel (nullptr);
        const auto context = testCase.style == juce::Slider::LinearHorizontal ? "horizontal" : "vertical";

        EXPECT_EQ (image.getPixelAt (testCase.outside.x, testCase.outside.y).getAlpha(), 0) << context;
        // A 0x55 grey outline around a 0xd5 fill, each within 1 per channel.
        EXPECT_TRUE (coloursClose (image.getPixelAt (testCase.outline.x, testCase.outline.y), juce::Colour (0xff555555), 1)) << context;
        EXPECT_TRUE (coloursClose (image.getPixelAt (testCase.inside.x, testCase.inside.y), juce::Colour (0xffd5d5d5), 1)) << context;
    }
}

TEST (LinearSlider, OtherStylesGetNeitherTrackNorThumb)
{
    TesselLookAndFeel lookAndFeel;

    // None of these styles is LinearHorizontal or LinearVertical; neither function may draw
    // anything for them.
    for (const auto style : { juce::Slider::TwoValueHorizontal, juce::Slider::TwoValueVertical,
                              juce::Slider::ThreeValueHorizontal, juce::Slider::ThreeValueVertical,
                              juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setSize (200, 40);

        juce::Image image (juce::Image::ARGB, 200, 40, true);

        {
            juce::Graphics g (image);
            // Minimum and maximum positions of 50 and 150 are passed as the multi-value styles
            // would use them; the image must still stay empty.
            lookAndFeel.drawLinearSliderBackground (g, 0, 0, 200, 40, 100.0f, 50.0f, 150.0f, style, slider);
            lookAndFeel.drawLinearSliderThumb (g, 0, 0, 200, 40, 100.0f, 50.0f, 150.0f, style, slider);
        }

        EXPECT_TRUE (isFullyTransparent (image)) << "style " << (int) style;
    }
}
