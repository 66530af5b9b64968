/*
 * Draws widgets through TesselLookAndFeel in dark mode into off-screen ARGB images and checks
 * chosen pixels with ImageProbes::coloursClose. Covered widgets are buttons, combo boxes, popup
 * menu items, tabs and progress bars. Where a drawing method needs a component, the test attaches
 * the look-and-feel to a real JUCE component, draws through render, and detaches it with
 * setLookAndFeel(nullptr) before the component goes away. Several tests paste their images into a
 * montage and write it with saveArtefact for inspection by eye. The shared colours outline and
 * accent are the values the dark scheme is expected to draw.
 */
#include <gtest/gtest.h>

#include "LookAndFeel/TesselColourIds.h"
#include "LookAndFeel/TesselLookAndFeel.h"
#include "TestEnvironment.h"

#include "ImageProbes.h"

using ImageProbes::coloursClose;

namespace
{
// Colour expected on one-pixel outlines; accent is expected on progress fills, busy stripes and
// highlighted menu items.
const juce::Colour outline (0xff555555);
const juce::Colour accent (0xffffca00);

// Sizes are clamped to at least 1 px so that zero sizes still give a valid image; a zero-height
// bar yields one row to inspect. The image starts fully transparent, which isEmpty relies on.
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

void saveArtefact (const juce::Image& image, const char* name)
{
    ImageProbes::saveArtefact (image, TestEnvironment::getArtefactsFolder().getChildFile (name));
}

// Up to alpha 8 of 255 counts as empty, so faint anti-aliasing at a rounded corner still passes as
// empty.
bool isEmpty (juce::Colour pixel)
{
    return pixel.getAlpha() <= 8;
}

class WidgetDrawingTest : public testing::Test
{
protected:
    // Set once per fixture, so every expected colour in this file belongs to the dark scheme.
    WidgetDrawingTest() { lookAndFeel.setDarkMode (true); }

    TesselLookAndFeel lookAndFeel;
};
} // namespace

// A corner pixel must be empty where it is rounded and in the outline colour where it is square. A
// corner is rounded only with the CornerRadius property set and with neither edge that meets there
// connected: right connected leaves topRight and bottomRight square.
TEST_F (WidgetDrawingTest, ButtonCornersAreRoundedOnlyWhereNeitherSideIsConnected)
{
    struct Case { const char* name; int connected; bool cornerRadius6; bool topLeft, topRight, bottomLeft, bottomRight; };

    const Case cases[]
    {
        { "no property, unconnected",   0,                                                           false, false, false, false, false },
        { "radius 6, unconnected",      0,                                                           true,  true,  true,  true,  true },
        { "radius 6, right connected",  juce::Button::ConnectedOnRight,                              true,  true,  false, true,  false },
        { "radius 6, top connected",    juce::Button::ConnectedOnTop,                                true,  false, false, true,  true },
        { "radius 6, left and bottom",  juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom, true, false, true, false, false },
    };

    // Each case takes a 70 px column: the 60 px button and a 10 px gap.
    juce::Image montage (juce::Image::ARGB, 70 * (int) std::size (cases), 30, true);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        juce::TextButton button;
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (60, 30);
        button.setConnectedEdges (c.connected);

        if (c.cornerRadius6)
            button.getProperties().set ("CornerRadius", 6);

        const auto image = render (60, 30, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawButtonBackground (g, button, juce::Colour (0xff406080), false, false);
        });

        const std::pair<juce::Point<int>, bool> corners[] { { { 0, 0 }, c.topLeft }, { { 59, 0 }, c.topRight },
                                                            { { 0, 29 }, c.bottomLeft }, { { 59, 29 }, c.bottomRight } };

        for (const auto& [point, rounded] : corners)
        {
            const auto pixel = image.getPixelAt (point.x, point.y);

            if (rounded)
                EXPECT_TRUE (isEmpty (pixel)) << c.name << " at " << point.toString();
            else
                EXPECT_TRUE (coloursClose (pixel, outline)) << c.name << " at " << point.toString();
        }

        // The top edge at the centre is outline in row 0 and already the fill colour in row 1, so
        // the outline is one pixel thick.
        EXPECT_TRUE (coloursClose (image.getPixelAt (30, 0), outline)) << c.name << ": 1 px outline";
        EXPECT_TRUE (coloursClose (image.getPixelAt (30, 1), juce::Colour (0xff406080))) << c.name;

        juce::Graphics (montage).drawImageAt (image, 70 * (int) i, 0);
        // Detached at the end of each iteration, before the button goes out of scope.
        button.setLookAndFeel (nullptr);
    }

    saveArtefact (montage, "button-corners.png");
}

TEST_F (WidgetDrawingTest, PressedButtonsAreDarkenedAndHoveredOnesBrightened)
{
    // Alpha 0xc0 shows that brightening and darkening keep the base alpha. Pressed wins over
    // hovered when both are set.
    const juce::Colour base (0xc0406080);
    const struct { bool highlighted, down; juce::Colour expected; } cases[]
    {
        { false, false, base },
        { true,  false, base.brighter (0.15f) },
        { false, true,  base.darker (0.15f) },
        { true,  true,  base.darker (0.15f) },
    };

    juce::TextButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (40, 20);

    for (const auto& c : cases)
    {
        const auto image = render (40, 20, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawButtonBackground (g, button, base, c.highlighted, c.down);
        });

        EXPECT_EQ (c.expected.getAlpha(), base.getAlpha());
        // The centre pixel lies away from the outline, so it shows the fill alone.
        EXPECT_TRUE (coloursClose (image.getPixelAt (20, 10), c.expected)) << "highlighted " << c.highlighted << ", down " << c.down;
    }

    button.setLookAndFeel (nullptr);
}

TEST_F (WidgetDrawingTest, ComboBoxOutlineIsOnePixelAndDisabledArrowsAreFaded)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (100, 24);

    const auto background = juce::Colour (0xff222222);
    const auto arrow = juce::Colour (0xffc8c8c8);

    for (const auto enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto image = render (100, 24, [&] (juce::Graphics& g)
        {
            // The button area is the right-hand 24 px of the 100 × 24 box, starting at x 76.
            lookAndFeel.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, box);
        });

        // Outline in both outer columns and background right inside them means a one-pixel
        // outline.
        EXPECT_TRUE (coloursClose (image.getPixelAt (0, 12), outline)) << "an unfocused box has the outline colour";
        EXPECT_TRUE (coloursClose (image.getPixelAt (99, 12), outline));
        EXPECT_TRUE (coloursClose (image.getPixelAt (1, 12), background));
        EXPECT_TRUE (coloursClose (image.getPixelAt (50, 12), background)) << "nothing between the arrows and the text";

        // Inside the upper and the lower triangle.
        const auto expected = enabled ? arrow : background.interpolatedWith (arrow, 0.3f);
        // Rows 9 and 14 lie in the upper and lower arrow and row 12 in the gap between them.
        // Disabled arrows are 30 % of the way from the background to the arrow colour, with a
        // tolerance of 3.
        EXPECT_TRUE (coloursClose (image.getPixelAt (88, 9), expected, 3)) << (enabled ? "enabled" : "disabled");
        EXPECT_TRUE (coloursClose (image.getPixelAt (88, 14), expected, 3)) << (enabled ? "enabled" : "disabled");
        EXPECT_TRUE (coloursClose (image.getPixelAt (88, 12), background)) << "a gap between the arrows";
    }

    box.setLookAndFeel (nullptr);
}

TEST_F (WidgetDrawingTest, SeparatorsDrawADarkAndALightRowInTheMiddle)
{
    // The dark row is height / 2 − 1, but not below 0: 10 gives 4, 7 gives 2, 2 and 1 give 0. At
    // height 1 the light row below falls outside the image.
    const struct { int height; int darkRow; } cases[] { { 10, 4 }, { 7, 2 }, { 2, 0 }, { 1, 0 } };

    for (const auto& c : cases)
    {
        const auto image = render (100, c.height, [&] (juce::Graphics& g)
        {
            // Drawn as an active separator; the text is not expected to appear.
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 100, c.height }, true, true, false, false, false, "ignored", {}, nullptr, nullptr);
        });

        for (int y = 0; y < c.height; ++y)
        {
            const auto pixel = image.getPixelAt (50, y);

            if (y == c.darkRow)
                EXPECT_TRUE (coloursClose (pixel, juce::Colour (0x33000000))) << "height " << c.height << ", row " << y;
            else if (y == c.darkRow + 1)
                EXPECT_TRUE (coloursClose (pixel, juce::Colour (0x66ffffff))) << "height " << c.height << ", row " << y;
            else
                EXPECT_TRUE (isEmpty (pixel)) << "height " << c.height << ", row " << y;
        }

        // Columns 4 and 95 are empty and column 5 is drawn, so 5 px stay free at each side of the
        // 100 px item.
        EXPECT_TRUE (isEmpty (image.getPixelAt (4, c.darkRow))) << "5 px kept free at the sides";
        EXPECT_FALSE (isEmpty (image.getPixelAt (5, c.darkRow)));
        EXPECT_TRUE (isEmpty (image.getPixelAt (95, c.darkRow)));
    }
}

TEST_F (WidgetDrawingTest, MenuItemsAreHighlightedAndDisabledOnesFaded)
{
    struct Case { bool active, highlighted; juce::Colour fill; int darkestAtMost, darkestAtLeast; };

    // The darkest text pixel's red: full black or white text, or text at 30 % over the fill.
    const Case cases[]
    {
        { true,  true,  accent,                   0x30, 0x00 },
        { false, true,  accent,                   0xff, 0x90 },
        { true,  false, juce::Colours::transparentBlack, 0xff, 0x00 },
    };

    juce::Image montage (juce::Image::ARGB, 120, 24 * (int) std::size (cases), true);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto image = render (120, 24, [&] (juce::Graphics& g)
        {
            // Only active and highlighted vary; the item is neither a separator, ticked nor a
            // submenu, and has no icon.
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, c.active, c.highlighted, false, false,
                                           "About Zelk...", {}, nullptr, nullptr);
        });

        // For the unhighlighted case the fill is transparentBlack, so this pixel must stay clear.
        EXPECT_TRUE (coloursClose (image.getPixelAt (115, 1), c.fill)) << "the fill is never faded, case " << i;
        EXPECT_TRUE (isEmpty (image.getPixelAt (115, 0))) << "1 px kept free around the item";

        // darkest starts at the top of the red range, so a region with no darker pixel leaves it
        // at 0xff.
        int darkest = 0xff, inked = 0;

        // The text starts after the 27 px icon column.
        for (int y = 1; y < 23; ++y)
            for (int x = 27; x < 110; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                // Highlighted items are judged by their darkest red over the fill; on a
                // transparent background, any pixel with alpha counts as ink.
                if (c.highlighted)
                    darkest = juce::jmin (darkest, (int) pixel.getRed());
                else if (pixel.getAlpha() > 0)
                    ++inked;
            }

        if (c.highlighted)
        {
            EXPECT_LE (darkest, c.darkestAtMost) << "case " << i;
            EXPECT_GE (darkest, c.darkestAtLeast) << "case " << i;
        }
        else
        {
            EXPECT_GT (inked, 20) << "the text is drawn in the scheme's menu colour";
            // No icon is passed, so the 27 px icon column stays empty at x 20.
            EXPECT_TRUE (isEmpty (image.getPixelAt (20, 12))) << "nothing in the empty icon column";
        }

        juce::Graphics (montage).drawImageAt (image, 0, 24 * (int) i);
    }

    saveArtefact (montage, "menu-items.png");
}

TEST_F (WidgetDrawingTest, TabsAreRoundedOnlyOnTheirOuterCorners)
{
    // Outer is the corner facing away from the content and inner is the one facing it, each given
    // as right or bottom flags; false means left or top.
    struct Case { juce::TabbedButtonBar::Orientation orientation; const char* name; bool outerIsRight, outerIsBottom, innerIsRight, innerIsBottom; };

    const Case cases[]
    {
        { juce::TabbedButtonBar::TabsAtTop,    "top",    false, false, false, true },
        { juce::TabbedButtonBar::TabsAtBottom, "bottom", false, true,  false, false },
        { juce::TabbedButtonBar::TabsAtLeft,   "left",   false, false, true,  false },
        { juce::TabbedButtonBar::TabsAtRight,  "right",  true,  false, false, false },
    };

    juce::Image montage (juce::Image::ARGB, 4 * 210, 210, true);
    const juce::Colour tabColour (0xff3060c0);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        juce::TabbedButtonBar bar (c.orientation);
        bar.setLookAndFeel (&lookAndFeel);
        bar.addTab ("One", tabColour, -1);
        bar.addTab ("Two", juce::Colours::green, -1);
        const auto vertical = c.orientation == juce::TabbedButtonBar::TabsAtLeft || c.orientation == juce::TabbedButtonBar::TabsAtRight;
        // A vertical bar is 30 wide and 200 tall, so its tabs run along the long side like the
        // horizontal ones.
        bar.setBounds (0, 0, vertical ? 30 : 200, vertical ? 200 : 30);

        auto& button = *bar.getTabButton (0);
        const auto w = button.getWidth(), h = button.getHeight();
        // Stops before drawing if layout gave the tab no usable size.
        ASSERT_GT (w, 10) << c.name;
        ASSERT_GT (h, 10) << c.name;

        const auto image = render (w, h, [&] (juce::Graphics& g) { lookAndFeel.drawTabButton (button, g, false, false); });

        // With TabsAtBottom, the outer corner checked is (0, h − 1) and the inner one is (0, 0).
        const juce::Point<int> outer (c.outerIsRight ? w - 1 : 0, c.outerIsBottom ? h - 1 : 0);
        const juce::Point<int> inner (c.innerIsRight ? w - 1 : 0, c.innerIsBottom ? h - 1 : 0);
        EXPECT_TRUE (isEmpty (image.getPixelAt (outer.x, outer.y))) << c.name << ": outer corner " << outer.toString();
        EXPECT_FALSE (isEmpty (image.getPixelAt (inner.x, inner.y))) << c.name << ": inner corner " << inner.toString();

        // Near the middle of the side that meets the content, the tab colour runs to the edge.
        const juce::Point<int> innerEdge (vertical ? (c.innerIsRight ? w - 1 : 0) : w / 2 + w / 4, vertical ? h / 2 + h / 4 : (c.innerIsBottom ? h - 1 : 0));
        // The point lies three quarters along the inner side, clear of the text and the corners; a
        // 100 px wide top tab is checked at x 75 on its bottom row.
        EXPECT_TRUE (coloursClose (image.getPixelAt (innerEdge.x, innerEdge.y), tabColour)) << c.name << " at " << innerEdge.toString();

        // The text is drawn in the tab colour's contrast, white here.
        int whitePixels = 0;

        // Pixels with brightness above 0.9 are counted as white text.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                    ++whitePixels;

        EXPECT_GT (whitePixels, 10) << c.name;

        // Each tab gets a 210 px column in the montage.
        juce::Graphics (montage).drawImageAt (image, 210 * (int) i, 0);
        bar.setLookAndFeel (nullptr);
    }

    saveArtefact (montage, "tab-buttons.png");
}

TEST_F (WidgetDrawingTest, ProgressBarFillsItsShareInsideAThreePixelBorder)
{
    double progress = 0.0;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&lookAndFeel);

    const auto background = juce::Colour (0xff1c1c1c);
    // The expected last filled column is progress × 200 − 4: 0.5 gives 96, 0.51 gives 98 and 1.0
    // gives 196. At 0.0025 nothing is filled, and lastFilled −1 marks no fill.
    const struct { double progress; int lastFilled; } cases[] { { 0.0, -1 }, { 0.5, 96 }, { 0.51, 98 }, { 1.0, 196 }, { 0.0025, -1 } };

    for (const auto& c : cases)
    {
        const auto image = render (200, 20, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, bar, 200, 20, c.progress, {}); });

        EXPECT_TRUE (coloursClose (image.getPixelAt (0, 10), outline)) << c.progress;
        // Outline at x 0 and background at x 2, and rows 2 and 17 stay background in every case,
        // so the fill lies inside a 3 px frame.
        EXPECT_TRUE (coloursClose (image.getPixelAt (2, 10), background)) << c.progress;
        EXPECT_TRUE (coloursClose (image.getPixelAt (100, 2), background)) << c.progress;
        EXPECT_TRUE (coloursClose (image.getPixelAt (100, 17), background)) << c.progress;

        if (c.lastFilled >= 0)
        {
            EXPECT_TRUE (coloursClose (image.getPixelAt (3, 3), accent)) << c.progress;
            EXPECT_TRUE (coloursClose (image.getPixelAt (c.lastFilled, 16), accent)) << c.progress;
        }

        // The column after the fill is background; with no fill this is column 0, which is
        // outline.
        EXPECT_TRUE (coloursClose (image.getPixelAt (c.lastFilled + 1, 10), c.lastFilled + 1 == 0 ? outline : background)) << c.progress;
    }

    bar.setLookAndFeel (nullptr);
}

TEST_F (WidgetDrawingTest, ProgressBarTextTurnsToTheContrastPastTheHalf)
{
    double progress = 0.0;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&lookAndFeel);

    for (const auto value : { 0.5, 0.51 })
    {
        const auto image = render (200, 20, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, bar, 200, 20, value, "50%"); });

        // The text sits in the middle: looked at over the background at 0.5 and over the fill at 0.51.
        juce::Colour extreme = value > 0.5 ? juce::Colours::white : juce::Colours::black;
        // At 0.51 the fill reaches past the middle, so the left part of the text is scanned for
        // its darkest pixel; at 0.5 the right part, over the background, is scanned for its
        // brightest.
        const auto startX = value > 0.5 ? 85 : 98, endX = value > 0.5 ? 98 : 115;

        for (int y = 4; y < 16; ++y)
            for (int x = startX; x < endX; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                // extreme starts at the opposite extreme and keeps the darkest pixel at 0.51 and
                // the brightest at 0.5.
                if (value > 0.5 ? pixel.getBrightness() < extreme.getBrightness() : pixel.getBrightness() > extreme.getBrightness())
                    extreme = pixel;
            }

        // Black text over the accent; the dark scheme's light grey label colour before the half.
        if (value > 0.5)
            EXPECT_LT (extreme.getBrightness(), 0.2f);
        else
            EXPECT_GT (extreme.getBrightness(), 0.75f);
    }

    bar.setLookAndFeel (nullptr);
}

TEST_F (WidgetDrawingTest, BusyStripesLeanRightAndMoveLeftWithTime)
{
    double progress = -1.0;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&lookAndFeel);

    // A frame drawn within one 15 ms step, with the step it was drawn in.
    const auto frame = [&]
    {
        for (;;)
        {
            // Stripe motion is tied to 15 ms steps of the millisecond counter and repeats every 20
            // steps.
            const auto step = juce::Time::getMillisecondCounter() / 15;
            auto image = render (200, 20, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, bar, 200, 20, -1.0, {}); });

            // A render that crosses a step boundary is thrown away, so the offset returned matches
            // the image.
            if (juce::Time::getMillisecondCounter() / 15 == step)
                return std::make_pair (image, (int) (step % 20));
        }
    };

    const auto firstFrame = frame();
    const auto& first = firstFrame.first;
    const auto firstOffset = firstFrame.second;
    std::pair<juce::Image, int> second;

    // Rendering repeats until the offset differs, so that there is a shift to measure.
    do
        second = frame();
    while (second.second == firstOffset);

    // Offsets 18 and then 3 give a shift of (3 − 18 + 20) % 20 = 5; moving left, column x now
    // shows what column x + shift showed before.
    const auto shift = (second.second - firstOffset + 20) % 20;
    const auto isStripe = [] (juce::Colour pixel) { return coloursClose (pixel, accent, 40); };

    // Row 4 lies inside the trimmed border; each stripe covers about 10 px per 20 px.
    int stripePixels = 0;

    for (int x = 10; x < 170; ++x)
    {
        const auto before = isStripe (first.getPixelAt (x + shift, 4));
        EXPECT_EQ (isStripe (second.first.getPixelAt (x, 4)), before) << "x " << x << ", shift " << shift;
        stripePixels += before ? 1 : 0;
    }

    // About half of the 160 scanned columns, within 12.
    EXPECT_NEAR (stripePixels, 80, 12);

    // Leaning right: a stripe's pixels lie further right at the top than at the bottom.
    const auto startOfStripe = [&] (int y)
    {
        for (int x = 30; x < 60; ++x)
            if (! isStripe (first.getPixelAt (x - 1, y)) && isStripe (first.getPixelAt (x, y)))
                return x;

        return -1;
    };

    const auto top = startOfStripe (3), bottom = startOfStripe (16);
    ASSERT_GE (top, 0);
    ASSERT_GE (bottom, 0);
    // Rows 3 and 16 are 13 rows apart, so the top start should lie 13 / 2 + 1 = 7 columns right of
    // the bottom one, modulo the 20 px period, give or take 2.
    EXPECT_NEAR ((top - bottom + 20) % 20, 13 / 2 + 1, 2) << "top " << top << ", bottom " << bottom;

    saveArtefact (first, "progress-bar-stripes.png");
    bar.setLookAndFeel (nullptr);
}

TEST_F (WidgetDrawingTest, ABusyBarWithoutHeightDrawsNoStripes)
{
    double progress = -1.0;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&lookAndFeel);

    for (const auto width : { 0, 200 })
    {
        // render still returns a one-row image, which must show nothing close to the accent,
        // within a tolerance of 60, at either width.
        const auto image = render (width, 0, [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, bar, width, 0, -1.0, "busy"); });

        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_FALSE (coloursClose (image.getPixelAt (x, 0), accent, 60)) << "width " << width << ", x " << x;
    }

    bar.setLookAndFeel (nullptr);
}
