/*
 * Clicks real widgets in a desktop window and records, in order, which of their signals fire.
 * Recorder is connected to a widget's signals and appends each signal's name to journal. When
 * textClicked fires, it also notes whether the label was already editing. The label test clicks on
 * its centred text and beside it, first while the label is editable and then while it is not. The
 * button test checks that one mouse click is announced once.
 */
#include <gtest/gtest.h>

#include "LookAndFeel/TesselLookAndFeel.h"
#include "Widgets/Label.h"
#include "Widgets/TextButton.h"

#include "DesktopWindow.h"

namespace
{
struct Recorder : public Object
{
    juce::String getClassName() const override { return "Recorder"; }

    void pressed()      { journal.add ("pressed"); }
    void clicked()      { journal.add ("clicked"); }

    void textClicked()
    {
        journal.add ("textClicked");
        // The state is captured during the signal itself, which shows the editor opened before
        // textClicked was sent.
        editingAtTextClick = label != nullptr && label->isBeingEdited();
    }

    juce::StringArray journal;
    // Left null, textClicked records false.
    Label* label = nullptr;
    bool editingAtTextClick = false;
};
} // namespace

TEST (WidgetClicks, EditableLabelOpensItsEditorBeforeTheTextClickIsAnnounced)
{
    TesselLookAndFeel lookAndFeel;
    Label label ("Hello");
    label.setLookAndFeel (&lookAndFeel);
    // The text is centred in a 200-wide label, so x 100 lands on the text and x 5 lands beside it.
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (true);
    label.setBounds (20, 20, 200, 20);

    Recorder recorder;
    recorder.label = &label;
    label.pressed.connect<&Recorder::pressed> (&recorder);
    label.textClicked.connect<&Recorder::textClicked> (&recorder);

    {
        DesktopWindow window (300, 100);

        // Without XTest the window cannot produce clicks, so the test fails rather than passing
        // without running.
        if (! window.isReady())
            FAIL() << "the display has no XTest pointer (libxtst6)";

        window.add (label);

        ASSERT_TRUE (window.click (label, { 100, 10 }));
        EXPECT_TRUE (label.isBeingEdited());
        // An editable label reports only textClicked, with no pressed.
        EXPECT_EQ (recorder.journal, juce::StringArray ("textClicked"));
        EXPECT_TRUE (recorder.editingAtTextClick);

        // The editor is closed and the journal emptied so that each click starts from the same
        // state.
        label.hideEditor (true);
        recorder.journal.clear();

        // Beside the text the editor still opens, but the text was not clicked.
        ASSERT_TRUE (window.click (label, { 5, 10 }));
        EXPECT_TRUE (label.isBeingEdited());
        EXPECT_TRUE (recorder.journal.isEmpty());

        label.hideEditor (true);
        recorder.journal.clear();

        // A label that does not edit on a single click reports the press and the click.
        label.setEditable (false);
        ASSERT_TRUE (window.click (label, { 100, 10 }));
        EXPECT_FALSE (label.isBeingEdited());
        // A label that cannot be edited reports pressed first, then textClicked.
        EXPECT_EQ (recorder.journal, juce::StringArray ("pressed", "textClicked"));
    }

    label.setLookAndFeel (nullptr);
}

TEST (WidgetClicks, ButtonClickedByTheMouseIsAnnounced)
{
    TextButton button;
    button.setButtonText ("Download");
    button.setBounds (20, 20, 100, 20);

    Recorder recorder;
    button.clicked.connect<&Recorder::clicked> (&recorder);

    DesktopWindow window (300, 100);

    if (! window.isReady())
        FAIL() << "the display has no XTest pointer (libxtst6)";

    window.add (button);

    ASSERT_TRUE (window.click (button, { 50, 10 }));
    EXPECT_EQ (recorder.journal, juce::StringArray ("clicked"));
}
