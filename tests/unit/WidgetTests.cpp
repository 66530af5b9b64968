/*
 * Tests the project's widgets: size hints, Label, TextButton and ProgressBar. Each test builds a
 * widget with no window and drives it in one of two ways: by calling its JUCE mouse handlers with
 * made-up events, or by running the message loop through TestEnvironment for work the widget does
 * asynchronously. What the widgets' signals announce is written into a Recorder journal, so the
 * count and order of announcements can be compared with a StringArray. Label tests that depend on
 * layout or drawing use LabelOnLookAndFeel, so sizes and fonts come from TesselLookAndFeel; pixel
 * checks read component snapshots.
 */
#include <gtest/gtest.h>

#include "LookAndFeel/TesselLookAndFeel.h"
#include "TestEnvironment.h"
#include "Widgets/Label.h"
#include "Widgets/ProgressBar.h"
#include "Widgets/TextButton.h"

#include "ImageProbes.h"
#include "MouseEvents.h"

namespace
{
// Counts what the widgets report and can run an action from inside a slot.
struct Recorder : public Object
{
    juce::String getClassName() const override { return "Recorder"; }

    // The entry is logged before duringEvent runs, so a slot that destroys the sender still leaves
    // exactly one "event" to check.
    void event()
    {
        journal.add ("event");

        // Empty unless a test sets it, so most tests only record.
        if (duringEvent != nullptr)
            duringEvent();
    }

    // Each slot writes its own prefix, so one journal keeps both the kind and the order of
    // announcements, e.g. "finished" followed by "text:typed".
    void text (juce::String newText)          { journal.add ("text:" + newText); }
    void toggle (bool state)                  { journal.add (state ? "toggled:on" : "toggled:off"); }
    void finished()                           { journal.add ("finished"); }

    juce::StringArray journal;
    std::function<void()> duringEvent;
};

// Releases the mouse over the component, through the virtual JUCE dispatches to it.
void releaseAt (juce::Component& component, juce::Point<int> position, bool dragged = false)
{
    // Calls the handler directly, with no hit-testing and no desktop peer, so the component need
    // not be visible or on screen.
    component.mouseUp (mouseEventAt (component, position, dragged));
}

void pressAt (juce::Component& component, juce::Point<int> position)
{
    component.mouseDown (mouseEventAt (component, position));
}

// A label sized and styled by the framework's look-and-feel.
struct LabelOnLookAndFeel
{
    // Members are built in declaration order, so the look-and-feel exists before the label that is
    // given it; the default 200 by 20 size is what the text-click cases measure against.
    explicit LabelOnLookAndFeel (const juce::String& text, int width = 200, int height = 20)
        : label (text)
    {
        label.setLookAndFeel (&lookAndFeel);
        label.setSize (width, height);
        label.textClicked.connect<&Recorder::event> (&textClicks);
    }

    // Closes any open editor and discards its text, then detaches the look-and-feel while both
    // members still exist.
    ~LabelOnLookAndFeel()
    {
        label.hideEditor (true);
        label.setLookAndFeel (nullptr);
    }

    TesselLookAndFeel lookAndFeel;
    Label label;
    Recorder textClicks;
};

// Compares all three fields at once; on failure the message shows the actual triple as {minimum,
// maximum, preferred}, e.g. {0, 20, -1}.
testing::AssertionResult hintIs (const SizeSpec& sizeSpec, float minimum, float maximum, float preferred)
{
    if (sizeSpec == SizeSpec().withMinimum (minimum).withMaximum (maximum).withPreferred (preferred))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "{" << sizeSpec.minimum << ", " << sizeSpec.maximum << ", " << sizeSpec.preferred << "}";
}
} // namespace

TEST (SizeHints, SpecsChainInPlaceAndDefaultToAllOfTheSpace)
{
    // A default spec has minimum 0, maximum -1 and preferred -1, which the test name calls all of
    // the space.
    EXPECT_TRUE (hintIs (SizeSpec(), 0.0f, -1.0f, -1.0f));

    SizeSpec sizeSpec;
    auto& chained = sizeSpec.withMinimum (10.0f).withMaximum (80.0f).withPreferred (-0.5f);
    // The with-methods return the spec they were called on, not a copy, so a chain edits that
    // object in place.
    EXPECT_EQ (&chained, &sizeSpec);
    EXPECT_TRUE (hintIs (sizeSpec, 10.0f, 80.0f, -0.5f));

    // fixed sets minimum, maximum and preferred to the same value.
    EXPECT_TRUE (hintIs (SizeSpec().fixed (24.0f), 24.0f, 24.0f, 24.0f));
}

TEST (SizeHints, LabelAndButtonAreAtMost20HighAndSettingAHintAnnouncesIt)
{
    Label label ("text");
    TextButton button;

    // Both widgets are used through the SizeHint base, so they go through identical checks.
    for (SizeHint* widget : { static_cast<SizeHint*> (&label), static_cast<SizeHint*> (&button) })
    {
        // The flag true selects the dimension capped at 20; the other dimension starts unbounded.
        EXPECT_TRUE (hintIs (widget->getSizeHint (true), 0.0f, 20.0f, -1.0f));
        EXPECT_TRUE (hintIs (widget->getSizeHint (false), 0.0f, -1.0f, -1.0f));

        Recorder recorder;
        widget->sizeHintChanged.connect<&Recorder::event> (&recorder);

        // One announcement per set, and setting one dimension must leave the other one as it was.
        widget->setSizeHint (false, SizeSpec().fixed (50.0f));
        EXPECT_EQ (recorder.journal.size(), 1);
        EXPECT_TRUE (hintIs (widget->getSizeHint (false), 50.0f, 50.0f, 50.0f));
        EXPECT_TRUE (hintIs (widget->getSizeHint (true), 0.0f, 20.0f, -1.0f));

        widget->setSizeHint (true, SizeSpec().withPreferred (12.0f));
        EXPECT_EQ (recorder.journal.size(), 2);
        // A new spec replaces the old one completely: the maximum of 20 goes back to -1 because
        // the new spec leaves it at its default.
        EXPECT_TRUE (hintIs (widget->getSizeHint (true), 0.0f, -1.0f, 12.0f));
    }
}

TEST (LabelWidget, HasNoBorderSoLeftJustifiedTextStartsAtTheSide)
{
    LabelOnLookAndFeel framework ("H", 60, 20);
    framework.label.setColour (juce::Label::textColourId, juce::Colours::black);
    framework.label.setJustificationType (juce::Justification::centredLeft);

    EXPECT_EQ (framework.label.getBorderSize(), juce::BorderSize<int>());

    // The snapshot is cleared first, so only the glyph's own pixels have alpha.
    const auto image = framework.label.createComponentSnapshot (framework.label.getLocalBounds(), true, 1.0f);

    int firstInkColumn = -1;

    // The outer loop stops after the first column that holds any pixel with alpha above 64; that
    // column's index is the answer.
    for (int x = 0; x < image.getWidth() && firstInkColumn < 0; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 64)
                firstInkColumn = x;

    // Only the glyph's own side bearing lies between the label's side and the ink.
    EXPECT_GE (firstInkColumn, 0);
    EXPECT_LE (firstInkColumn, 2);
}

TEST (LabelWidget, TextChangesAndFinishedEditsAreAnnounced)
{
    Label label ("before");
    Recorder recorder;
    label.textChanged.connect<&Recorder::text> (&recorder);
    label.editingFinished.connect<&Recorder::finished> (&recorder);

    // A silent setText must not announce, so the journal holds only the second change.
    label.setText ("quiet", juce::dontSendNotification);
    label.setText ("loud", juce::sendNotification);
    EXPECT_EQ (recorder.journal, juce::StringArray ("text:loud"));

    recorder.journal.clear();
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText ("typed", false);
    // Committing the editor announces editingFinished before textChanged.
    label.hideEditor (false);

    EXPECT_EQ (recorder.journal, juce::StringArray ("finished", "text:typed"));

    recorder.journal.clear();
    label.showEditor();
    // Discarding the edit still announces the end of editing, but no text change.
    label.hideEditor (true);
    EXPECT_EQ (recorder.journal, juce::StringArray ("finished"));
}

TEST (LabelWidget, PressIsAnnouncedOnlyWhenASingleClickDoesNotEdit)
{
    Label label ("text");
    label.setSize (100, 20);
    Recorder recorder;
    label.pressed.connect<&Recorder::event> (&recorder);

    // With no editing, a mouse press is announced at once.
    pressAt (label, { 5, 5 });
    EXPECT_EQ (recorder.journal.size(), 1);

    // Editable on a double click only, so a single press must still be announced.
    label.setEditable (false, true);
    pressAt (label, { 5, 5 });
    EXPECT_EQ (recorder.journal.size(), 2) << "editing on a double click keeps the press";

    // Editable on a single click: the press opens the editor and is not announced.
    label.setEditable (true);
    pressAt (label, { 5, 5 });
    EXPECT_EQ (recorder.journal.size(), 2);
}

TEST (LabelWidget, ReleaseOverTheDrawnTextIsAClickOnTheText)
{
    struct Case
    {
        juce::Justification justification;
        const char* description;
        std::function<int (int width, int textWidth)> x;
        int y;
        bool fires;
    };

    // The first text column of centred text, e.g. a width of 200 and a text width of 30 give (200
    // - 30) / 2 = 85.
    const auto centredLeftEdge = [] (int width, int textWidth) { return (int) ((width - textWidth) / 2.0); };

    // Each case places a release on the first or last text column, or one column outside it, for
    // each justification; rows 19 and 20 test the label's bottom edge at height 20.
    const Case cases[]
    {
        { juce::Justification::centred,     "centre of the text",      [] (int w, int) { return w / 2; },                    10, true },
        { juce::Justification::centred,     "first text column",       centredLeftEdge,                                        10, true },
        { juce::Justification::centred,     "just left of the text",   [=] (int w, int tw) { return centredLeftEdge (w, tw) - 1; }, 10, false },
        { juce::Justification::centred,     "last text column",        [=] (int w, int tw) { return centredLeftEdge (w, tw) + tw - 1; }, 10, true },
        { juce::Justification::centred,     "just right of the text",  [=] (int w, int tw) { return centredLeftEdge (w, tw) + tw; }, 10, false },
        { juce::Justification::centred,     "bottom row",              [] (int w, int) { return w / 2; },                    19, true },
        { juce::Justification::centred,     "below the label",         [] (int w, int) { return w / 2; },                    20, false },
        { juce::Justification::centredLeft, "left text start",         [] (int, int) { return 0; },                          5, true },
        { juce::Justification::centredLeft, "left beyond the text",    [] (int, int tw) { return tw; },                      5, false },
        { juce::Justification::centredRight, "right text end",         [] (int w, int) { return w - 1; },                    5, true },
        { juce::Justification::centredRight, "right before the text",  [] (int w, int tw) { return w - tw - 1; },            5, false },
        { juce::Justification::horizontallyJustified, "justified text start",       [] (int, int) { return 0; },       5, true },
        { juce::Justification::horizontallyJustified, "justified last text column", [] (int, int tw) { return tw - 1; }, 5, true },
        { juce::Justification::horizontallyJustified, "justified beyond the text",  [] (int, int tw) { return tw; },    5, false }
    };

    for (const auto& testCase : cases)
    {
        // A fresh label for each case, so every journal starts empty.
        LabelOnLookAndFeel widget ("Hello");
        widget.label.setJustificationType (testCase.justification);

        const auto textWidth = widget.label.getTextWidth();
        // Wide enough text keeps the inside and outside columns of each case apart.
        ASSERT_GT (textWidth, 10);

        releaseAt (widget.label, { testCase.x (widget.label.getWidth(), textWidth), testCase.y });
        EXPECT_EQ (widget.textClicks.journal.size(), testCase.fires ? 1 : 0) << testCase.description;
    }

    // An empty label must announce no text click anywhere, at its left side or in the middle.
    LabelOnLookAndFeel empty ("");
    releaseAt (empty.label, { 0, 10 });
    releaseAt (empty.label, { 100, 10 });
    EXPECT_EQ (empty.textClicks.journal.size(), 0) << "an empty label has no text to click";
}

TEST (LabelWidget, OwnFontReplacesTheLookAndFeelFontForGood)
{
    LabelOnLookAndFeel widget ("Some words");
    const auto text = widget.label.getText();

    EXPECT_TRUE (widget.label.usesLookAndFeelFont);
    // While the label follows the look-and-feel, its text width must equal that of a 12-point
    // font, rounded up.
    EXPECT_EQ (widget.label.getTextWidth(), (int) std::ceil (juce::Font (12.0f).getStringWidthFloat (text)));

    const juce::Font large (30.0f);
    widget.label.setFont (large);
    EXPECT_FALSE (widget.label.usesLookAndFeelFont);
    EXPECT_EQ (widget.label.getTextWidth(), (int) std::ceil (large.getStringWidthFloat (text)));

    // Setting a font of the same size does not bring back the look-and-feel font.
    widget.label.setFont (juce::Font (12.0f));
    EXPECT_FALSE (widget.label.usesLookAndFeelFont);
}

TEST (TextButtonWidget, ClickIsAnnouncedAndToggleOnlyForTogglingButtons)
{
    TextButton button;
    Recorder recorder;
    button.clicked.connect<&Recorder::event> (&recorder);
    button.toggled.connect<&Recorder::toggle> (&recorder);

    // triggerClick announces asynchronously, so the message loop must run; the extra 20 ms gives
    // any second, unwanted announcement a chance to arrive.
    button.triggerClick();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return recorder.journal.size() >= 1; }));
    TestEnvironment::runMessageLoopFor (20);
    EXPECT_EQ (recorder.journal, juce::StringArray ("event"));

    recorder.journal.clear();
    button.setClickingTogglesState (true);

    // With toggling on, each click announces the click first and the new toggle state after it.
    button.triggerClick();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return recorder.journal.size() >= 2; }));
    button.triggerClick();
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return recorder.journal.size() >= 4; }));

    EXPECT_EQ (recorder.journal, juce::StringArray ("event", "toggled:on", "event", "toggled:off"));
}

TEST (TextButtonWidget, ButtonDestroyedByItsClickSlotAnnouncesNothingMore)
{
    auto button = std::make_unique<TextButton>();
    button->setClickingTogglesState (true);

    Recorder recorder;
    button->clicked.connect<&Recorder::event> (&recorder);
    button->toggled.connect<&Recorder::toggle> (&recorder);
    // The slot deletes the button during its own clicked announcement; the toggled announcement
    // that would follow must then not reach the recorder.
    recorder.duringEvent = [&] { button.reset(); };

    button->triggerClick();
    // Waits until the slot has run and the pointer is null.
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return button == nullptr; }));
    TestEnvironment::runMessageLoopFor (20);

    EXPECT_EQ (recorder.journal, juce::StringArray ("event"));
}

TEST (TextButtonWidget, MouseEnterAndExitUpdateTheStateThenCallTheCallbacks)
{
    TextButton button;
    button.setSize (80, 20);
    button.setVisible (true);

    // Both without callbacks set.
    button.mouseEnter (mouseEventAt (button, { 10, 10 }));
    EXPECT_EQ (button.getState(), juce::Button::buttonOver);
    button.mouseExit (mouseEventAt (button, { 90, 10 }));
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);

    juce::StringArray journal;
    // Each callback writes down the state it sees, so the journal shows whether the state was
    // updated before the callback ran.
    button.onMouseEnter = [&] { journal.add (juce::String ("enter ") + (button.getState() == juce::Button::buttonOver ? "over" : "not over")); };
    button.onMouseExit = [&] { journal.add (juce::String ("exit ") + (button.getState() == juce::Button::buttonNormal ? "normal" : "not normal")); };

    button.mouseEnter (mouseEventAt (button, { 10, 10 }));
    button.mouseExit (mouseEventAt (button, { 90, 10 }));

    button.setEnabled (false);
    // A disabled button still calls onMouseEnter, but its state stays normal.
    button.mouseEnter (mouseEventAt (button, { 10, 10 }));

    EXPECT_EQ (journal, juce::StringArray ("enter over", "exit normal", "enter not over"));
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
}

TEST (ProgressBarWidget, ShowsItsOwnValueAsAFractionOrAsBusy)
{
    TesselLookAndFeel lookAndFeel;
    lookAndFeel.setDarkMode (true);
    // The dark-mode background colour, the reference for telling filled pixels from empty ones.
    const auto background = lookAndFeel.findColour (juce::ProgressBar::backgroundColourId);

    ProgressBar bar;
    EXPECT_EQ (bar.progress, 0.0);

    bar.setLookAndFeel (&lookAndFeel);
    bar.setSize (200, 20);
    bar.setVisible (true);

    // Tolerance of 4 per channel, allowing for the smoothing of edges.
    const auto isBackground = [&] (juce::Colour pixel) { return ImageProbes::coloursClose (pixel, background, 4); };
    const auto snapshot = [&] { return bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f); };

    bar.setProgress (0.5);
    EXPECT_EQ (bar.progress, 0.5);

    // The JUCE base catches up with the value on its own timer.
    EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&]
    {
        const auto image = snapshot();
        // At 0.5 a point at x = 30 of 200 must be filled and a point at x = 170 must still be
        // background.
        return ! isBackground (image.getPixelAt (30, 10)) && isBackground (image.getPixelAt (170, 10));
    })) << "half the bar filled";

    // A negative value makes the bar busy, i.e. striped instead of showing a fraction.
    bar.setProgress (-1.0);

    EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&]
    {
        const auto image = snapshot();

        // Any stripe pixel in columns 150 to 199 of row 10 is enough to pass.
        for (int x = 150; x < 200; ++x)
            if (! isBackground (image.getPixelAt (x, 10)))
                return true;

        return false;
    })) << "stripes across the far end of a busy bar";

    // Keeps an image of the busy bar with the test's artefacts.
    ImageProbes::saveArtefact (snapshot(), TestEnvironment::getArtefactsFolder().getChildFile ("progress-bar-busy.png"));

    // Detaches the look-and-feel before the local one is destroyed.
    bar.setLookAndFeel (nullptr);
}
