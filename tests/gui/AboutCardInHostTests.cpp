#include <gtest/gtest.h>

#include <algorithm>
#include <juce_graphics/juce_graphics.h>

#include "EditorColours.h"
#include "HostProgram.h"
#include "StubOpener.h"
#include "TestEnvironment.h"

#include "../unit/ImageProbes.h"

namespace
{
int countPixels (const juce::Image& image, juce::Rectangle<int> region, std::function<bool (juce::Colour)> matches)
{
    int count = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;

    return count;
}
} // namespace

// The editor at 292 x 440 shows the 300 x 165 card 252 wide, at (20, 137): the icon row
// at the top, the mail link at y 216 to 233 and the web link at 233 to 256.
TEST (AboutCardInHost, OpensFromTheWaveformMenuOpensItsLinksSafelyAndClosesOnEscape)
{
    StubOpener opener;
    const auto folder = TestEnvironment::getArtefactsFolder();
    const auto file = [&] (const char* name) { folder.getChildFile (name).deleteFile(); return folder.getChildFile (name); };
    const auto editorFile = file ("about-editor.png"), menuFile = file ("about-menu.png");
    const auto cardFile = file ("about-card.png"), closedFile = file ("about-closed.png");

    // The card's backdrop over the editor's plain background shows when it has opened and closed.
    const EditorColours colours;
    const juce::Point<int> belowTheCard { 5, 430 };
    const juce::StringArray steps
    {
        "snapshot:" + editorFile.getFullPathName(),
        "right-click:100,80", "wait:400", "snapshot-menu:" + menuFile.getFullPathName(),
        "click-menu", EditorColours::waitFor (belowTheCard, colours.backdrop), "snapshot:" + cardFile.getFullPathName(),
        "click:146,244", "click:146,224",
        "move:146,400", "key:Escape", EditorColours::waitFor (belowTheCard, colours.background)
    };

    // The final snapshot, after the steps, shows the editor once the card has gone.
    const auto run = HostProgram::host ({ "editor", HostProgram::getPluginBundle().getFullPathName(), "--width", "292",
                                          "--settle", "800", "--snapshot", closedFile.getFullPathName(),
                                          "--steps", steps.joinIntoString (";") });
    ASSERT_EQ (run.exitCode, 0) << run.standardError;

    const auto editor = juce::ImageFileFormat::loadFrom (editorFile);
    const auto menu = juce::ImageFileFormat::loadFrom (menuFile);
    const auto card = juce::ImageFileFormat::loadFrom (cardFile);
    const auto closed = juce::ImageFileFormat::loadFrom (closedFile);
    ASSERT_TRUE (editor.isValid() && menu.isValid() && card.isValid() && closed.isValid());

    // The menu in the editor's own scheme, not JUCE's default look.
    const auto dark = editor.getPixelAt (2, 430).getBrightness() < 0.3f;
    const auto menuBackground = dark ? juce::Colour (0xff29292b) : juce::Colour (0xfff7f7f7);
    const auto menuText = dark ? juce::Colour (0xffdddddd) : juce::Colour (0xff000000);
    EXPECT_TRUE (ImageProbes::coloursClose (menu.getPixelAt (menu.getWidth() - 4, menu.getHeight() / 2), menuBackground));
    EXPECT_GT (countPixels (menu, menu.getBounds(), [&] (auto pixel) { return ImageProbes::coloursClose (pixel, menuText, 40); }), 10);

    // The card: the black icon, dark text of the version, the links in the link colour, and
    // the backdrop darkening the editor around it.
    const auto link = dark ? juce::Colour (0xff0089ff) : juce::Colour (0xff0000ff);
    const auto isLink = [&] (juce::Colour pixel) { return ImageProbes::coloursClose (pixel, link, 60); };
    const auto isDark = [] (juce::Colour pixel) { return pixel.getBrightness() < 0.2f; };

    EXPECT_GT (countPixels (card, { 25, 142, 242, 40 }, isDark), 100) << "the icon";
    EXPECT_GT (countPixels (card, { 20, 187, 252, 23 }, isDark), 20) << "the version";
    EXPECT_GT (countPixels (card, { 20, 216, 252, 40 }, isLink), 100) << "the links";
    EXPECT_LT (card.getPixelAt (5, 430).getBrightness(), editor.getPixelAt (5, 430).getBrightness() - 0.05f) << "the backdrop";

    // Both links went to the opener, each as one argument; each opener runs on its own, so
    // they may finish in either order.
    auto calls = opener.waitForCalls (2);
    std::sort (calls.begin(), calls.end(), [] (const auto& a, const auto& b) { return a.joinIntoString ("\n") < b.joinIntoString ("\n"); });
    EXPECT_EQ (calls, (StubOpener::Calls { juce::StringArray ("https://www.vantorel.example"),
                                          juce::StringArray ("mailto:support@vantorel.example") }));

    // Escape closed the card.
    EXPECT_EQ (countPixels (closed, { 20, 216, 252, 40 }, isLink), 0);
    EXPECT_TRUE (ImageProbes::coloursClose (closed.getPixelAt (5, 430), editor.getPixelAt (5, 430), 3));
}
