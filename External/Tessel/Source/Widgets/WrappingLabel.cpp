/*
 * Draws a label's text wrapped between words and measures the height that wrapping needs.
 * makeLayout builds a JUCE TextLayout at a given width from the label's text, its look-and-feel
 * font, its text colour and its horizontal justification. getHeightForWidth and paint both go
 * through makeLayout, so the height measured for a width is the height that is drawn.
 */
#include "WrappingLabel.h"

#include <cmath>

WrappingLabel::WrappingLabel (const juce::String& text)
    : Label (text)
{
}

juce::TextLayout WrappingLabel::makeLayout (float width)
{
    juce::AttributedString text;
    text.append (getText(), getLookAndFeel().getLabelFont (*this), findColour (juce::Label::textColourId));
    // Only the horizontal flags go into the layout; the vertical placement is done in paint by
    // trimming the area instead.
    text.setJustification (getJustificationType().getOnlyHorizontalFlags());
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (text, width);
    return layout;
}

int WrappingLabel::getHeightForWidth (int width)
{
    return (int) std::ceil (makeLayout ((float) width).getHeight());
}

void WrappingLabel::paint (juce::Graphics& g)
{
    // While the label is being edited, nothing is drawn and the text is left to the editor.
    if (isBeingEdited())
        return;

    auto layout = makeLayout ((float) getWidth());
    auto area = getLocalBounds().toFloat();

    // Vertically placed like a label's single line; text taller than the label starts at
    // its top.
    const auto spare = juce::jmax (0.0f, area.getHeight() - layout.getHeight());
    const auto placement = getJustificationType();

    // Example: for a label 40 high with text 24 high, spare is 16. Bottom justification removes 16
    // from the top, top justification removes nothing, and anything else removes 8.
    if (placement.testFlags (juce::Justification::bottom))
        area.removeFromTop (spare);
    else if (! placement.testFlags (juce::Justification::top))
        area.removeFromTop (spare / 2.0f);

    layout.draw (g, area);
}
