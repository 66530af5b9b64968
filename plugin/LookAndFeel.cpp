/*
 * Supplies the look-and-feel's class name and fixed rotary knob inset and pointer length.
 */
#include "LookAndFeel.h"

juce::String LookAndFeel::getClassName() const
{
    return "LookAndFeel";
}

float LookAndFeel::getRotaryKnobInset()
{
    return 12.0f;
}

float LookAndFeel::getRotaryPointerLength()
{
    return 7.0f;
}
