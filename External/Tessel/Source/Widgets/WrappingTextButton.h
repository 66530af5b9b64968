#pragma once

#include "TextButton.h"

// A text button whose label breaks between words onto further lines when it does not fit
// on one, instead of being squeezed or cut short: a narrow card grows the button instead.
// On one line it looks like any other text button of its height.
class WrappingTextButton : public TextButton
{
public:
    // The height at which the label's font is chosen, whatever the button's height.
    static constexpr int lineButtonHeight = 30;

    WrappingTextButton() = default;

    juce::String getClassName() const override { return "WrappingTextButton"; }

    // The label's font, and the room its text has beside the indents at each side.
    juce::Font getLabelFont();
    int getTextWidthForButtonWidth (int buttonWidth);

    // The width the label needs on one line, and the height the label needs at a width.
    int getSingleLineWidth();
    int getHeightForWidth (int buttonWidth);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::TextLayout makeLayout (int buttonWidth);
    int getSideIndent();
};
