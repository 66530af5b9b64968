/*
 * Lays out and paints a text button's label wrapped between words. The font is always chosen for
 * lineButtonHeight, so it does not change as the button grows. The side indents follow from that
 * font, and makeLayout wraps the text within the button width minus both indents.
 * getHeightForWidth and paintButton both build their layout through makeLayout, so the height
 * reported for a width fits the text that is painted.
 */
#include "WrappingTextButton.h"

#include <cmath>

namespace
{
// JUCE's text buttons keep their label this far from the top and the bottom.
constexpr int verticalIndent = 4;
} // namespace

juce::Font WrappingTextButton::getLabelFont()
{
    return getLookAndFeel().getTextButtonFont (*this, lineButtonHeight);
}

int WrappingTextButton::getSideIndent()
{
    // As JUCE's own text buttons of that height indent their label.
    return juce::roundToInt (getLabelFont().getHeight() * 0.6f);
}

int WrappingTextButton::getTextWidthForButtonWidth (int buttonWidth)
{
    // A button narrower than both indents gets a text width of 0, not a negative one.
    return juce::jmax (0, buttonWidth - 2 * getSideIndent());
}

int WrappingTextButton::getSingleLineWidth()
{
    // The fractional string width is rounded up, so a button given exactly this width does not
    // wrap its label.
    return (int) std::ceil (getLabelFont().getStringWidthFloat (getButtonText())) + 2 * getSideIndent();
}

juce::TextLayout WrappingTextButton::makeLayout (int buttonWidth)
{
    const auto colourId = getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;

    juce::AttributedString text;
    // A disabled button draws its label at half the colour's alpha.
    text.append (getButtonText(), getLabelFont(), findColour (colourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (text, (float) getTextWidthForButtonWidth (buttonWidth));
    return layout;
}

int WrappingTextButton::getHeightForWidth (int buttonWidth)
{
    const auto textHeight = (int) std::ceil (makeLayout (buttonWidth).getHeight());
    return juce::jmax (lineButtonHeight, textHeight + 2 * verticalIndent);
}

void WrappingTextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto& lookAndFeel = getLookAndFeel();
    const auto background = findColour (getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    lookAndFeel.drawButtonBackground (g, *this, background, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    auto layout = makeLayout (getWidth());
    const auto side = (float) getSideIndent();
    auto area = getLocalBounds().toFloat().withTrimmedLeft (side).withTrimmedRight (side);
    // The area is cut to the text's height and kept centred vertically; text taller than the
    // button keeps the full height.
    area = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), layout.getHeight()));
    layout.draw (g, area);
}
