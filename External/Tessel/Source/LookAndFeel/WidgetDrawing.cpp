/*
 * Draws buttons, combo boxes, popup menu items, tab buttons and progress bars for
 * TesselLookAndFeel. Outlines are mostly stroked with a 1 px hairline on half-pixel coordinates,
 * so they land on whole pixel rows inside the bounds. Components' own findColour lookups fall back
 * to the scheme colours that setDarkMode stores, and TesselColourIds::outlineColourId supplies the
 * framework's outline colour. drawTabButton relies on the two local helpers to find a tab's index
 * and its text colour.
 */
#include "TesselLookAndFeel.h"

#include "TesselColourIds.h"

namespace
{
// One stroke shared by every call and every widget drawn here.
const juce::PathStrokeType hairline (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

// The front tab uses frontTextColourId and the others tabTextColourId. The bar's own colour wins,
// then the button's look-and-feel, then the fallback.
juce::Colour findTabTextColour (juce::TabBarButton& button, juce::TabbedButtonBar& bar, juce::Colour fallback)
{
    const auto colourId = button.getToggleState() ? juce::TabbedButtonBar::frontTextColourId
                                                  : juce::TabbedButtonBar::tabTextColourId;

    if (bar.isColourSpecified (colourId))
        return bar.findColour (colourId);

    if (button.getLookAndFeel().isColourSpecified (colourId))
        return button.getLookAndFeel().findColour (colourId);

    return fallback;
}

// A linear search through the bar's tabs; -1 means the button is not one of them.
int findTabIndex (juce::TabBarButton& button, juce::TabbedButtonBar& bar)
{
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (bar.getTabButton (i) == &button)
            return i;

    return -1;
}
} // namespace

// A corner stays rounded only when neither side meeting at it is connected. ConnectedOnLeft alone
// squares the top-left and bottom-left corners and keeps the right ones round. The half-pixel
// inset and one pixel less in size keep the hairline inside the button.
juce::Path TesselLookAndFeel::createButtonShape (int width, int height, int connectedSides, int cornerRadius)
{
    const auto left = (connectedSides & juce::Button::ConnectedOnLeft) != 0;
    const auto right = (connectedSides & juce::Button::ConnectedOnRight) != 0;
    const auto top = (connectedSides & juce::Button::ConnectedOnTop) != 0;
    const auto bottom = (connectedSides & juce::Button::ConnectedOnBottom) != 0;
    const auto radius = (float) cornerRadius;

    juce::Path shape;
    shape.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, radius, radius,
                               ! (top || left), ! (top || right), ! (bottom || left), ! (bottom || right));
    return shape;
}

void TesselLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto& properties = button.getProperties();
    // A "CornerRadius" property on the button overrides getButtonCornerRadius, which returns 0 by
    // default.
    const auto radius = properties.contains ("CornerRadius") ? (int) properties["CornerRadius"] : getButtonCornerRadius();
    const auto shape = createButtonShape (button.getWidth(), button.getHeight(), button.getConnectedEdgeFlags(), radius);

    auto fill = backgroundColour;

    // Pressed wins over highlighted, so a pressed button under the mouse is only darkened.
    if (shouldDrawButtonAsDown)
        fill = fill.darker (0.15f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.15f);

    g.setColour (fill);
    g.fillPath (shape);

    // The outline is stroked after the fill so it sits on top.
    g.setColour (button.findColour (TesselColourIds::outlineColourId));
    g.strokePath (shape, hairline);
}

void TesselLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                      int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    // A focused box takes ComboBox::buttonColourId for its border, black in both schemes. A
    // disabled box never counts as focused.
    const auto focused = box.isEnabled() && box.hasKeyboardFocus (false);
    g.setColour (box.findColour (focused ? juce::ComboBox::buttonColourId : juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;

    juce::Path arrows;
    // Two triangles, each 40 % of the button wide: one points up in the upper half, one down in
    // the lower. A 20 × 20 button at the origin gives the upper tip (10, 5) with its base at y 9
    // from x 6 to 14.
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.7f * bw, by + 0.45f * bh, bx + 0.3f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw, by + 0.55f * bh);

    // A disabled box keeps its arrows at 30 % alpha.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

void TesselLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // 5 px is trimmed from each end, then the line moves down to the middle: a 10 px row drops
        // 4, putting the dark line on row 4 and the light one on row 5.
        auto r = area.withTrimmedLeft (5).withTrimmedRight (5);
        r.removeFromTop (juce::jmax (r.getHeight() / 2 - 1, 0));

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // A colour passed in by the menu overrides the scheme's text colour, and highlighting
    // overrides both.
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    const auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);

    // setOpacity acts on the colour set just above. No later setColour follows here, so the
    // dimming lasts for the text, tick and arrow.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // A 13 px row caps the font at 10 px, so the 12 px base font shrinks to fit.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The first column is 5/4 of the row height, capped at its width: a 24 px row gives r 22 tall
    // and a 27 px column. The icon box is that column inset by 3 px, 21 × 16.
    const auto iconColumn = juce::jmin (r.getWidth(), r.getHeight() * 5 / 4);
    auto textX = r.getX() + iconColumn;
    auto textWidth = r.getWidth() - iconColumn;
    const juce::Rectangle<float> iconBox ((float) r.getX() + 3.0f, (float) r.getY() + 3.0f,
                                          (float) juce::jmax (iconColumn - 6, 0), (float) juce::jmax (r.getHeight() - 6, 0));

    if (icon != nullptr)
    {
        // The icon sits in the column after the tick's, so a ticked item shows both.
        icon->drawWithin (g, iconBox.translated (iconBox.getWidth(), 0.0f), juce::RectanglePlacement (0x124), 1.0f);

        // The text moves right by the icon's width, capped at the width still left so it never
        // goes negative.
        const auto shift = juce::jmin (juce::roundToInt (iconBox.getWidth()), textWidth);
        textX += shift;
        textWidth -= shift;
    }

    if (isTicked)
    {
        // The tick goes in the first column, left of any icon.
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconBox, true));
    }

    if (hasSubMenu)
    {
        // The arrow takes a strip off the text's right end, capped at the remaining width, and
        // points right into that strip.
        const auto arrowSize = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = juce::jmin (textWidth, (int) arrowSize);
        textWidth -= strip;

        const auto x = (float) (textX + textWidth);
        const auto midY = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, midY - arrowSize / 2.0f, x, midY + arrowSize / 2.0f, x + 0.6f * arrowSize, midY);
        g.fillPath (arrow);
    }

    // Leaves a 3 px right margin, capped so the width cannot go negative.
    textWidth -= juce::jmin (3, textWidth);

    const juce::Rectangle<int> textArea (textX, r.getY(), textWidth, r.getHeight());
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
}

void TesselLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    auto& bar = button.getTabbedButtonBar();
    const auto index = findTabIndex (button, bar);
    // A button not found in the bar gets a transparent fill.
    const auto tabColour = index >= 0 ? bar.getTabBackgroundColour (index) : juce::Colours::transparentBlack;

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto orientation = bar.getOrientation();

    // The side that meets the content reaches 5 px past the edge, so only the outer
    // corners show rounded.
    juce::Rectangle<float> outline;

    switch (orientation)
    {
        // For tabs at the top with h = 24, the outline runs from y 0.5 to 29, 5 px past the bottom
        // edge. The other cases push the side that meets the content out the same way.
        case juce::TabbedButtonBar::TabsAtBottom: outline = { 0.5f, -5.0f, w - 1.0f, h + 4.5f }; break;
        case juce::TabbedButtonBar::TabsAtLeft:   outline = { 0.5f, 0.5f, w + 4.0f, h - 1.0f }; break;
        case juce::TabbedButtonBar::TabsAtRight:  outline = { -5.0f, 0.5f, w + 4.5f, h - 1.0f }; break;
        case juce::TabbedButtonBar::TabsAtTop:
        default:                                  outline = { 0.5f, 0.5f, w - 1.0f, h + 4.5f }; break;
    }

    juce::Path shape;
    shape.addRoundedRectangle (outline, 5.0f);

    g.setColour (tabColour);
    g.fillPath (shape);

    // The selected tab takes TabbedComponent's outline colour and the others the bar's tab outline
    // colour, both looked up on the bar. The casts give the conditional's two enum values one
    // type.
    g.setColour (bar.findColour (button.getToggleState() ? (int) juce::TabbedComponent::outlineColourId
                                                         : (int) juce::TabbedButtonBar::tabOutlineColourId));
    g.strokePath (shape, hairline);

    // contrasting (1.0f) yields a colour at the far end of brightness from the tab's, used when
    // neither the bar nor the look-and-feel sets a text colour.
    const auto textColour = findTabTextColour (button, bar, tabColour.contrasting (1.0f));
    const auto area = button.getTextArea().toFloat();
    const auto vertical = orientation == juce::TabbedButtonBar::TabsAtLeft || orientation == juce::TabbedButtonBar::TabsAtRight;
    // The layout is built as horizontal text along the tab's long side, so side tabs swap width
    // and height here and rotate later.
    const auto length = vertical ? area.getHeight() : area.getWidth();
    const auto depth = vertical ? area.getWidth() : area.getHeight();

    // The font height is half the tab's depth. The text is underlined while the tab has keyboard
    // focus.
    juce::Font font (depth * 0.5f);
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AttributedString string;
    string.append (button.getButtonText().trim(), font, textColour);
    string.setJustification (juce::Justification::centred);

    juce::TextLayout layout;
    layout.createLayout (string, length);

    juce::AffineTransform transform;

    // Left tabs turn a quarter anticlockwise and move to the text area's bottom-left, so the text
    // reads upwards. Right tabs turn clockwise and move to the top-right, so it reads downwards.
    // Either way the 0..length × 0..depth box lands on the text area.
    if (orientation == juce::TabbedButtonBar::TabsAtLeft)
        transform = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
    else if (orientation == juce::TabbedButtonBar::TabsAtRight)
        transform = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
    else
        transform = juce::AffineTransform::translation (area.getX(), area.getY());

    g.addTransform (transform);
    layout.draw (g, { 0.0f, 0.0f, length, depth });
}

void TesselLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& textToShow)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.fillAll (background);
    g.setColour (foreground);

    // Values from 0 to 1 draw a fill; anything else is treated as unknown progress and draws
    // moving stripes.
    if (progress >= 0.0 && progress <= 1.0)
    {
        // The fill is inset 3 px on every side. Width 200 and progress 0.5 give filled 100 and a
        // 94 px rectangle from x 3; progress 1 gives 194 px, ending 3 px short of the right edge.
        const auto filled = (int) std::nearbyint ((double) width * progress);
        g.fillRect (3, 3, juce::jmax (juce::jmax (filled, 0) - 6, 0), juce::jmax (height - 6, 0));
    }
    else if (height > 0)
    {
        // Stripes one bar-height apart that move left by a pixel every 15 ms; a bar without
        // height has no stripe period and shows none.
        const auto offset = (int) ((juce::Time::getMillisecondCounter() / 15) % (juce::uint32) height);
        const auto h = (float) height;

        juce::Path stripes;

        // The loop runs to width + height because each stripe leans back by h / 2, and the last
        // one must still cover the right edge. With height 20 and an offset of 10, stripes start
        // at x -10, 10, 30 and so on.
        for (auto x = -offset; x < width + height; x += height)
        {
            const auto fx = (float) x;
            stripes.startNewSubPath (fx, 0.0f);
            // Each stripe is a parallelogram h / 2 wide whose top edge sits half a height right of
            // its bottom edge.
            stripes.lineTo (fx + h / 2.0f, 0.0f);
            stripes.lineTo (fx, h);
            stripes.lineTo (fx - h / 2.0f, h);
            stripes.closeSubPath();
        }

        g.fillPath (stripes);

        g.setColour (background);
        // A 2 px frame in the background colour covers the stripe ends just inside the outer
        // outline.
        g.drawRect (1, 1, juce::jmax (width - 2, 0), juce::jmax (height - 2, 0), 2);
    }

    g.setColour (bar.findColour (TesselColourIds::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    if (textToShow.isEmpty())
        return;

    // The font is shrunk to leave 4 px above and below the text: a 20 px bar caps it at 12 px.
    g.setFont (g.getCurrentFont().withHeight (juce::jmin ((float) height - 8.0f, g.getCurrentFont().getHeight())));
    // Past half way the centred text sits over the fill, so it takes a grey that contrasts with
    // the foreground. Otherwise it uses the label text colour.
    g.setColour (progress > 0.5 ? foreground.contrasting (1.0f).withSaturation (0.0f)
                                : bar.findColour (juce::Label::textColourId));
    g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, true);
}
