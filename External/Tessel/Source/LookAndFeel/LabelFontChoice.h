#pragma once

// A label that may be drawn in a font of its own rather than the look-and-feel's label
// font. The look-and-feel finds one by a dynamic cast, without knowing the widget that is
// one, so that the widgets depend on the look-and-feel and not the other way round.
class LabelFontChoice
{
public:
    virtual ~LabelFontChoice() = default;

    // True while the look-and-feel chooses the label's font.
    virtual bool takesLookAndFeelFont() const = 0;
};
