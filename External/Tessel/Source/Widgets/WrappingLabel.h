#pragma once

#include "Label.h"

// A label whose text breaks between words onto as many lines as it needs, in its font and
// never squeezed or cut short, so that a narrow card can show a whole sentence. The height
// the text needs for a width is known before the layout is made.
class WrappingLabel : public Label
{
public:
    explicit WrappingLabel (const juce::String& text);

    juce::String getClassName() const override { return "WrappingLabel"; }

    int getHeightForWidth (int width);

    void paint (juce::Graphics& g) override;

private:
    juce::TextLayout makeLayout (float width);
};
