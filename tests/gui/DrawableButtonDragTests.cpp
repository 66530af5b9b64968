/*
 * Drags a DrawableButton with the real X pointer, with drag detection on and off and over
 * distances on either side of its threshold, and checks which of its signals fire. Recorder is
 * connected to all four signals and logs each call in order.
 */
#include <gtest/gtest.h>

#include "Widgets/DrawableButton.h"

#include "DesktopWindow.h"

namespace
{
struct Recorder : public Object
{
    juce::String getClassName() const override { return "Recorder"; }

    void pressed()                         { journal.add ("pressed"); }
    void released()                        { journal.add ("released"); }
    void clicked()                         { journal.add ("clicked"); }
    void toggled (bool)                    { journal.add ("toggled"); }

    juce::StringArray journal;
};
} // namespace

TEST (DrawableButtonDrags, ALongDragSwallowsTheClickOnlyWithDragDetection)
{
    // Each case gives drag detection, the drag distance in pixels and whether a click is expected:
    // with detection on, 21 px swallows the click and 20 px still clicks; with it off, every
    // distance clicks.
    const struct { bool detection; int distance; bool clicks; } cases[]
    {
        { true,  21, false },
        { true,  20, true },
        { false, 21, true },
        { false, 40, true },
    };

    DesktopWindow window (200, 100);

    // Fails rather than skips when the pointer cannot be driven.
    if (! window.isReady())
        FAIL() << "the display has no XTest pointer (libxtst6)";

    for (const auto& c : cases)
    {
        // A new button for each case, added to the window and destroyed at the end of its
        // iteration.
        DrawableButton button ("drag");
        button.setBounds (10, 10, 100, 60);
        button.setDragDetection (c.detection);
        window.add (button);

        Recorder recorder;
        button.pressed.connect<&Recorder::pressed> (&recorder);
        button.released.connect<&Recorder::released> (&recorder);
        button.clicked.connect<&Recorder::clicked> (&recorder);
        button.toggled.connect<&Recorder::toggled> (&recorder);

        const auto description = juce::String (c.detection ? "detection on, " : "detection off, ") + juce::String (c.distance) + " px";

        ASSERT_TRUE (window.moveOver (button, { 20, 30 })) << description;
        ASSERT_TRUE (window.press (button)) << description;
        ASSERT_TRUE (window.dragTo (button, { 20 + c.distance, 30 })) << description;
        ASSERT_TRUE (window.release (button)) << description;
        TestEnvironment::runMessageLoopFor (50);

        // The button counts as dragged past the threshold whether or not detection is on; only the
        // click depends on it.
        EXPECT_EQ (button.isDragged(), c.distance > DrawableButton::dragThreshold) << description;

        if (c.clicks)
            EXPECT_EQ (recorder.journal, juce::StringArray ({ "pressed", "clicked", "toggled", "released" })) << description;
        else
            EXPECT_EQ (recorder.journal, juce::StringArray ({ "pressed", "released" })) << description;

        // Moves the pointer off the button, so the next case's moveOver starts from outside.
        window.moveAway (button);
    }
}
