/*
 * Turns the button's own click callback into signals and passes hover changes to optional
 * callbacks after the base handling.
 */
#include "TextButton.h"

TextButton::TextButton()
    : juce::TextButton (juce::String())
{
    addListener (this);
    setSizeHint (true, SizeSpec().withMaximum (20.0f));
}

TextButton::~TextButton()
{
    removeListener (this);
}

void TextButton::buttonClicked (juce::Button*)
{
    // A slot may close the card that owns this button.
    const juce::Component::SafePointer<TextButton> stillHere (this);

    clicked.fire();

    // toggled carries the state the click has just set, and fires only for buttons that toggle on
    // click.
    if (stillHere != nullptr && getClickingTogglesState())
        toggled.fire (getToggleState());
}

void TextButton::mouseEnter (const juce::MouseEvent& event)
{
    juce::TextButton::mouseEnter (event);

    if (onMouseEnter != nullptr)
        onMouseEnter();
}

void TextButton::mouseExit (const juce::MouseEvent& event)
{
    juce::TextButton::mouseExit (event);

    if (onMouseExit != nullptr)
        onMouseExit();
}
