/*
 * Draws the rotary knob and the linear slider's track and thumb for TesselLookAndFeel, with two
 * small geometry helpers. The knob is painted in layers in a fixed order: the track ring, the
 * value sector over it, the shaded body disc, then the body outline and pointer, and last a thin
 * outline of the track. Sizes come from the virtual inset and pointer getters. The body gradient's
 * strength comes from schemeValue, which setDarkMode sets per scheme.
 */
#include "SliderGeometry.h"
#include "TesselColourIds.h"
#include "TesselLookAndFeel.h"

juce::Point<float> getPointOnCircle (juce::Point<float> centre, float angle, float radius)
{
    // Angle 0 points up, so a quarter turn is taken off to measure from the x axis; with y growing
    // downwards the angle then turns clockwise. Angle 0 and radius 10 give direction -pi/2 and the
    // point (0, -10) from the centre; angle pi/2 gives (10, 0).
    const auto direction = angle - juce::MathConstants<float>::halfPi;
    return centre + juce::Point<float> (radius * std::cos (direction), radius * std::sin (direction));
}

float interpolate (float a, float b, float proportion)
{
    // Proportions outside 0..1 extrapolate; a = 1, b = 3 and proportion 0.5 give 2.
    return a + (b - a) * proportion;
}

namespace
{
juce::PathStrokeType thinStroke (float width)
{
    // Butt caps keep strokes from running past the path's end points, and mitered joins keep its
    // corners sharp.
    return juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}
} // namespace

void TesselLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    const auto enabled = slider.isEnabled();
    auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    auto track = slider.findColour (TesselColourIds::rotaryTrackColourId);

    if (! enabled)
    {
        // Dropping the saturation greys out both colours, so a disabled knob carries no hue.
        fill = fill.withSaturation (0.0f).darker (0.4f);
        track = track.withSaturation (0.0f).contrasting (0.2f);
    }

    const auto inset = getRotaryKnobInset();
    const auto pointerLength = getRotaryPointerLength();
    const auto pointerThickness = getRotaryPointerThickness();

    // A square of the smaller side less 2 px, centred in the bounds: width 60 and height 40 give
    // size 38, left x + 11 and top y + 1.
    const auto size = juce::jmin (width, height) - 2;
    const auto left = x + (width - size) / 2;
    const auto top = y + (height - size) / 2;
    // Clamped at 0 so a knob smaller than twice the inset gets no negative body. Size 38 and inset
    // 9 give innerSize 20, bodyRadius 10 and outerRadius 19.
    const auto innerSize = juce::jmax ((float) size - 2.0f * inset, 0.0f);
    const auto outerRadius = (float) size * 0.5f;
    const auto bodyRadius = innerSize * 0.5f;

    // The ring never gets thicker than 30 % of the knob, nor the body smaller than 8 px.
    auto innerRadius = juce::jmax (8.0f, bodyRadius);

    // With the numbers above, innerRadius is max (8, 10) = 10; 10 / 19 is about 0.53, below 0.7,
    // so it grows to 13.3 and leaves a ring 5.7 px wide.
    if (innerRadius / outerRadius < 0.7f)
        innerRadius = 0.7f * outerRadius;

    const juce::Point<float> arcCentre ((float) left + outerRadius, (float) top + outerRadius);
    const auto pointerCentre = juce::Point<int> (x + width / 2, y + height / 2).toFloat();
    // sliderPos is the position as a proportion of the range: start -2.5, end 2.5 and position 0.5
    // give angle 0, pointing straight up.
    const auto angle = interpolate (rotaryStartAngle, rotaryEndAngle, sliderPos);

    // A disc with the gap between the end and the start angle cut in to the inner radius.
    juce::Path trackPath;
    // Starts a new sub-path on the outer circle at the start angle and runs clockwise to the end
    // angle.
    trackPath.addCentredArc (arcCentre.x, arcCentre.y, outerRadius, outerRadius, 0.0f,
                             rotaryStartAngle, rotaryEndAngle, true);
    trackPath.lineTo (getPointOnCircle (pointerCentre, rotaryEndAngle, innerRadius));

    // The notch sweeps 2 pi / (end - start). Angles less than a radian apart would make that
    // more than a full turn, and equal angles an endless one that addCentredArc never
    // finishes, so the notch is left out for them.
    const auto angleSpan = rotaryEndAngle - rotaryStartAngle;

    // Start -2.5 and end 2.5 give a span of 5, so the notch runs on the inner circle from 2.5 to
    // about 3.76 radians.
    if (std::abs (angleSpan) >= 1.0f)
        trackPath.addCentredArc (arcCentre.x, arcCentre.y, innerRadius, innerRadius, 0.0f,
                                 rotaryEndAngle, rotaryEndAngle + juce::MathConstants<float>::twoPi / angleSpan,
                                 false);

    // Returns to the outer circle at the start angle so that closeSubPath shuts the ring along the
    // outer arc.
    trackPath.lineTo (getPointOnCircle (pointerCentre, rotaryStartAngle, outerRadius));
    trackPath.closeSubPath();

    g.setColour (track);
    // The track is filled before the value sector so that the sector covers it.
    g.fillPath (trackPath);

    juce::Path valuePath;
    // An annular sector: out along the inner arc from the start to the current angle, across to
    // the outer circle, and back along the outer arc. At the start angle it encloses nothing.
    valuePath.addCentredArc (arcCentre.x, arcCentre.y, innerRadius, innerRadius, 0.0f,
                             rotaryStartAngle, angle, true);
    valuePath.lineTo (getPointOnCircle (arcCentre, angle, outerRadius));
    valuePath.addCentredArc (arcCentre.x, arcCentre.y, outerRadius, outerRadius, 0.0f,
                             angle, rotaryStartAngle, false);
    valuePath.lineTo (getPointOnCircle (arcCentre, rotaryStartAngle, innerRadius));

    g.setColour (fill);
    g.fillPath (valuePath);

    const auto bodyLeft = (float) left + inset;
    const auto bodyTop = (float) top + inset;

    juce::Path body;
    // The body uses innerRadius, not bodyRadius, so it grows to meet the ring's inner edge. Its
    // centre works out to arcCentre less half a pixel on each axis whenever innerSize is not
    // clamped.
    body.addCentredArc (bodyLeft + bodyRadius - 0.5f, bodyTop + bodyRadius - 0.5f, innerRadius, innerRadius, 0.0f,
                        0.0f, juce::MathConstants<float>::twoPi, true);

    const auto bodyColour = slider.findColour (juce::TextButton::buttonColourId);
    // The top of the body is brightened by schemeValue (0.07 in the dark scheme, 0.4 in the
    // light), fading to the plain button colour at bodyTop + innerSize.
    g.setGradientFill (juce::ColourGradient (bodyColour.brighter (schemeValue), bodyLeft, bodyTop,
                                             bodyColour, bodyLeft, bodyTop + innerSize,
                                             false));
    g.fillPath (body);

    g.setColour (slider.findColour (enabled ? TesselColourIds::rotaryPointerColourId
                                            : TesselColourIds::rotaryPointerDisabledColourId));
    g.strokePath (body, thinStroke (1.0f));
    // The pointer ends on the body's edge. innerRadius 13.3 and length 5 draw it from 8.3 to 13.3
    // px out along the value angle.
    g.drawLine ({ getPointOnCircle (pointerCentre, angle, innerRadius - pointerLength),
                  getPointOnCircle (pointerCentre, angle, innerRadius) },
                pointerThickness);

    // A disabled knob never gets the thicker 1 px outline. The outline is stroked last so it sits
    // over the fill and the body.
    const auto highlighted = enabled && slider.isMouseOverOrDragging();
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (trackPath, thinStroke (highlighted ? 1.0f : 0.7f));
}

void TesselLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                    float, float, float,
                                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The middle is measured from the slider's own edge, as the thumb's is.
    juce::Rectangle<float> line;

    // Only the two plain linear styles get a track; every other style returns here and draws
    // nothing. A 1 px outline on a 2 px rectangle covers it solid: height 20 gives rows 9 and 10.
    if (style == juce::Slider::LinearHorizontal)
        line = { (float) x, (float) (height / 2 - 1), (float) width, 2.0f };
    else if (style == juce::Slider::LinearVertical)
        line = { (float) (width / 2 - 1), (float) y, 2.0f, (float) height };
    else
        return;

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.drawRect (line, 1.0f);
}

void TesselLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int, int, int width, int height,
                                               float sliderPos, float, float,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Fixed colours: the thumb looks the same in both schemes.
    auto colour = juce::Colour (0xffd5d5d5);

    // The two checks stack, so a pressed thumb under the mouse is brightened and then darkened.
    if (slider.isMouseOver())
        colour = colour.brighter (0.15f);

    if (slider.isMouseButtonDown())
        colour = colour.darker (0.15f);

    const auto t = (float) getSliderThumbRadius (slider);
    const auto middleX = (float) width * 0.5f;
    const auto middleY = (float) height * 0.5f;

    juce::Path triangle;

    // Horizontal: the tip sits on the middle line and the base lies 2t above it, 2t wide, so the
    // thumb points down. Vertical: the tip sits on the middle line and the base lies t - 0.5 to
    // its right, so it points left. With t = 5, the horizontal corners are (pos ± 5, middleY -
    // 10). Other styles leave the path empty, and neither fill nor stroke draws anything.
    if (style == juce::Slider::LinearHorizontal)
        triangle.addTriangle (sliderPos, middleY,
                              sliderPos - t, middleY - 2.0f * t,
                              sliderPos + t, middleY - 2.0f * t);
    else if (style == juce::Slider::LinearVertical)
        triangle.addTriangle (middleX, sliderPos,
                              middleX + t - 0.5f, sliderPos - t,
                              middleX + t - 0.5f, sliderPos + t);

    g.setColour (colour);
    g.fillPath (triangle);

    g.setColour (juce::Colour (0xff555555));
    g.strokePath (triangle, thinStroke (1.0f));
}
