#pragma once

#include <juce_graphics/juce_graphics.h>

// The point at the given radius and angle around the centre; the angle is in radians,
// 0 pointing up and growing clockwise, as in JUCE's rotary sliders.
juce::Point<float> getPointOnCircle (juce::Point<float> centre, float angle, float radius);

// a at proportion 0, b at proportion 1.
float interpolate (float a, float b, float proportion);
