#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Object.h"
#include "LookAndFeel/LabelFontChoice.h"
#include "SizeHint.h"

// A juce::Label that reports its events through signals. Its text reaches its sides (no
// border), and it reports a click on the drawn text apart from a click on the label.
class Label : public juce::Label,
              public juce::Label::Listener,
              public Object,
              public SizeHint,
              public LabelFontChoice
{
public:
    explicit Label (const juce::String& text);
    ~Label() override;

    juce::String getClassName() const override { return "Label"; }

    // Once a font is set here, the look-and-feel stops imposing its own label font.
    void setFont (const juce::Font& newFont);

    // Width of the current text in the font the look-and-feel gives this label.
    int getTextWidth();

    bool takesLookAndFeelFont() const override { return usesLookAndFeelFont; }

    void labelTextChanged (juce::Label* labelThatHasChanged) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    Nano::Signal<void (juce::String)> textChanged;
    Nano::Signal<void()> editingFinished;
    Nano::Signal<void()> pressed;
    Nano::Signal<void()> textClicked;

    bool usesLookAndFeelFont = true;

private:
    // The part of the label that the text occupies horizontally, over its full height.
    juce::Rectangle<int> getTextArea();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label)
};
