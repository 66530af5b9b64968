/*
 * Exercises DrawableButton: when it builds its icon images, how recolouring takes the text colours
 * and an icon-over colour, what empty and unknown icon names do, painting of an arrow that has no
 * icon, and the order of its signals. The fixture empties the shared icon cache and seeds a black
 * square SVG as "square.svg", so colours can be read from the centre pixel of a known shape.
 * Recorder logs every signal into one journal, so each test compares a whole sequence of signals
 * at once.
 */
#include <gtest/gtest.h>

#include "LookAndFeel/TesselColourIds.h"
#include "Resources/IconLoader.h"
#include "TestEnvironment.h"
#include "Widgets/DrawableButton.h"

#include "ImageProbes.h"
#include "MouseEvents.h"

using ImageProbes::coloursClose;

namespace
{
// Connects to all six button signals and appends a fixed word per call, so a test compares the
// full order of signals rather than counts.
struct Recorder : public Object
{
    juce::String getClassName() const override { return "Recorder"; }

    void pressed()                          { journal.add ("pressed"); }
    void released()                         { journal.add ("released"); }
    void releasedWith (juce::ModifierKeys)  { journal.add ("releasedWithModifiers"); }
    void clicked()                          { journal.add ("clicked"); }
    void releasedWhileDisabled()            { journal.add ("releasedWhileDisabled"); }
    void toggled (bool state)               { journal.add (state ? "toggled:on" : "toggled:off"); }

    void watch (DrawableButton& button)
    {
        button.pressed.connect<&Recorder::pressed> (this);
        button.released.connect<&Recorder::released> (this);
        button.releasedWithModifiers.connect<&Recorder::releasedWith> (this);
        button.clicked.connect<&Recorder::clicked> (this);
        button.releasedWhileDisabled.connect<&Recorder::releasedWhileDisabled> (this);
        button.toggled.connect<&Recorder::toggled> (this);
    }

    juce::StringArray journal;
};

// A black vector square, put into the cache as if it were an embedded icon.
void seedSquareIcon (IconCache& cache)
{
    const auto svg = juce::parseXML (R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">)"
                                     R"(<rect x="0" y="0" width="20" height="20" fill="#000000"/></svg>)");
    // The Drawable released from createFromSVG is owned by the shared_ptr from here on.
    cache.drawables.set ("square.svg", std::shared_ptr<juce::Drawable> (juce::Drawable::createFromSVG (*svg).release()));
}

juce::Colour centreOf (const juce::Drawable* drawable)
{
    // A null image gives transparent black, which matches none of the expected colours, so a
    // missing image fails the comparison instead of crashing.
    if (drawable == nullptr)
        return juce::Colours::transparentBlack;

    // Renders at scale 1 into a cleared 20 by 20 image, the size of the seeded square, so pixel
    // 10,10 lies inside the shape.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    drawable->drawAt (g, 0.0f, 0.0f, 1.0f);
    return image.getPixelAt (10, 10);
}

class DrawableButtonTest : public testing::Test
{
protected:
    DrawableButtonTest()
    {
        // SharedResourcePointer hands every holder the same IconCache while any pointer to it
        // lives, so clearing here drops drawables an earlier test left before the square is seeded
        // again.
        cache->drawables.clear();
        seedSquareIcon (*cache);
        parent.setSize (100, 100);
    }

    juce::SharedResourcePointer<IconCache> cache;
    juce::Component parent;
};
} // namespace

TEST_F (DrawableButtonTest, ThePngIconWithoutRecolouringAppearsWhenTheButtonGetsAParent)
{
    DrawableButton button ("icon");
    EXPECT_EQ (button.getNormalImage(), nullptr) << "no images before an icon is named";

    button.setIconName ("icon.png");
    // As the test name states, the images appear once the button is added to a parent, not when
    // the name is set.
    parent.addAndMakeVisible (button);

    const auto plain = IconLoader::getIcon ("icon.png");
    ASSERT_NE (button.getNormalImage(), nullptr);
    EXPECT_NE (button.getNormalImage(), plain.get()) << "the button keeps a copy of its own";
    // The copy keeps the bounds of the loaded icon.
    EXPECT_EQ (button.getNormalImage()->getDrawableBounds(), plain->getDrawableBounds());

    // JUCE shows the normal image for the states that have none.
    EXPECT_EQ (button.getOverImage(), button.getNormalImage());
    EXPECT_EQ (button.getDownImage(), button.getNormalImage());

    const auto* offImage = button.getNormalImage();
    button.setToggleState (true, juce::dontSendNotification);
    ASSERT_NE (button.getCurrentImage(), nullptr);
    // Toggling on switches to a separate image object, which still has the icon's bounds.
    EXPECT_NE (button.getCurrentImage(), offImage) << "the toggled-on image";
    EXPECT_EQ (button.getCurrentImage()->getDrawableBounds(), plain->getDrawableBounds());
}

TEST_F (DrawableButtonTest, ARecolouredIconTakesTheTextColoursAndFollowsTheirChanges)
{
    DrawableButton button ("square");
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::blue);
    button.setIconName ("square.svg");
    button.setRecolourIcon (true);
    parent.addAndMakeVisible (button);

    // The off text colour becomes the normal image's colour, and the on colour goes to the
    // toggled-on image.
    EXPECT_TRUE (coloursClose (centreOf (button.getNormalImage()), juce::Colours::red));
    EXPECT_EQ (button.getOverImage(), button.getNormalImage()) << "no hover image";

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (coloursClose (centreOf (button.getCurrentImage()), juce::Colours::blue));
    button.setToggleState (false, juce::dontSendNotification);

    // Changing a colour on a shown button must rebuild the images, which the green centre pixel
    // proves.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::green);
    EXPECT_TRUE (coloursClose (centreOf (button.getNormalImage()), juce::Colours::green));

    // A hover colour only counts when it is set on the button itself.
    parent.setColour (TesselColourIds::iconOverColourId, juce::Colours::yellow);
    // Setting the off colour forces a rebuild, so the yellow on the parent would show up as a
    // hover image here if it were inherited.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    EXPECT_EQ (button.getOverImage(), button.getNormalImage()) << "no hover image";

    // An icon-over colour set on the button itself creates a separate hover image and leaves the
    // normal image on the off colour.
    button.setColour (TesselColourIds::iconOverColourId, juce::Colours::orange);
    EXPECT_TRUE (coloursClose (centreOf (button.getOverImage()), juce::Colours::orange));
    EXPECT_TRUE (coloursClose (centreOf (button.getNormalImage()), juce::Colours::white));

    // Switching recolouring off shows the icon as it is drawn.
    button.setRecolourIcon (false);
    // Black is the square's own fill.
    EXPECT_TRUE (coloursClose (centreOf (button.getNormalImage()), juce::Colours::black));
    EXPECT_EQ (button.getOverImage(), button.getNormalImage()) << "no hover image";
}

TEST_F (DrawableButtonTest, MissingIconsGiveNoImageAndAnEmptyNameKeepsTheImages)
{
    DrawableButton button ("square");
    button.setIconName ("square.svg");
    parent.addAndMakeVisible (button);
    const auto* before = button.getNormalImage();
    ASSERT_NE (before, nullptr);

    // An empty name leaves the same image object in place, while an unknown name clears the image
    // to null.
    button.setIconName ({});
    EXPECT_EQ (button.getNormalImage(), before);

    button.setIconName ("Missing.svg");
    EXPECT_EQ (button.getNormalImage(), nullptr);
}

TEST_F (DrawableButtonTest, AShownArrowWhoseIconIsMissingDrawsNothing)
{
    DrawableButton button ("arrow");
    button.setSize (30, 30);
    button.setShowsDropDownArrow (true);
    EXPECT_EQ (button.getArrow(), nullptr);

    juce::Image image (juce::Image::ARGB, 30, 30, true);
    juce::Graphics g (image);
    // paintOverChildren is called directly on a transparent image. With no arrow icon nothing may
    // be drawn, and ASSERT stops at the first pixel with any alpha.
    button.paintOverChildren (g);

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F (DrawableButtonTest, EveryClickAnnouncesTheToggleStateAndDisabledReleasesAreTheirOwn)
{
    DrawableButton button ("square");
    button.setBounds (0, 0, 40, 40);
    parent.addAndMakeVisible (button);

    Recorder recorder;
    recorder.watch (button);

    // The click arrives through the message loop, so the loop runs until both entries have been
    // logged.
    button.triggerClick();
    TestEnvironment::runMessageLoopUntil ([&] { return recorder.journal.size() >= 2; });
    // toggled fires on every click, even when the state stays off.
    EXPECT_EQ (recorder.journal, juce::StringArray ("clicked", "toggled:off"));

    recorder.journal.clear();
    button.setClickingTogglesState (true);
    button.triggerClick();
    TestEnvironment::runMessageLoopUntil ([&] { return recorder.journal.size() >= 2; });
    EXPECT_EQ (recorder.journal, juce::StringArray ("clicked", "toggled:on"));

    recorder.journal.clear();
    button.setEnabled (false);
    // Mouse events go straight to the disabled button. Running the loop afterwards gives any
    // queued signal time to arrive, so a stray pressed or clicked would show in the journal.
    button.mouseDown (mouseEventAt (button, { 10, 10 }));
    button.mouseUp (mouseEventAt (button, { 10, 10 }));
    TestEnvironment::runMessageLoopFor (20);
    EXPECT_EQ (recorder.journal, juce::StringArray ("releasedWhileDisabled"));
}
