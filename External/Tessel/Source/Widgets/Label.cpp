#include "Label.h"

#include <cmath>

Label::Label (const juce::String& text)
    : juce::Label (juce::String(), text)
{
    setBorderSize ({});
    setSizeHint (true, SizeSpec().withMaximum (20.0f));
    addListener (this);
}

Label::~Label()
{
    removeListener (this);
}

void Label::setFont (const juce::Font& newFont)
{
    juce::Label::setFont (newFont);
    usesLookAndFeelFont = false;
}

int Label::getTextWidth()
{
    const auto labelFont = getLookAndFeel().getLabelFont (*this);
    return (int) std::ceil (labelFont.getStringWidthFloat (getText()));
}

juce::Rectangle<int> Label::getTextArea()
{
    const auto textWidth = getTextWidth();
    const auto height = getHeight();

    if (textWidth == 0 || height == 0)
        return {};

    const auto placement = getJustificationType();
    int x = 0;

    // Justified text is measured from the left side like left-aligned text: the clickable
    // part is the text's width from there, not the whole label.
    if (placement.testFlags (juce::Justification::horizontallyJustified)
        || placement.testFlags (juce::Justification::left))
        x = 0;
    else if (placement.testFlags (juce::Justification::right))
        x = getWidth() - textWidth;
    else
        x = (int) ((getWidth() - textWidth) / 2.0);

    return { x, 0, textWidth, height };
}

void Label::labelTextChanged (juce::Label*)
{
    textChanged.fire (getText());
}

void Label::editorHidden (juce::Label*, juce::TextEditor&)
{
    editingFinished.fire();
}

void Label::mouseDown (const juce::MouseEvent& event)
{
    juce::Label::mouseDown (event);

    if (! isEditableOnSingleClick())
        pressed.fire();
}

void Label::mouseUp (const juce::MouseEvent& event)
{
    // The standard handling first, so that a label editing on a single click has its
    // editor open by the time anyone hears of the click on its text.
    juce::Label::mouseUp (event);

    if (getTextArea().contains (event.getPosition()))
        textClicked.fire();
}
