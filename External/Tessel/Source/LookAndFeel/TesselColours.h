/*
 * Fixed named colours and two palettes, of eight and twelve entries, kept as inline constants so
 * that every file including this header shares one definition of each.
 */
#pragma once

#include <vector>

#include <juce_graphics/juce_graphics.h>

// The framework's named colours, shared by the look-and-feel schemes, the editor and
// the update interface.
namespace TesselColours
{
    inline const juce::Colour accent    { 0xffffca00 };
    // accent is defined before highlight in the same header, so it is initialised first and
    // highlight copies its value.
    inline const juce::Colour highlight { accent };
    inline const juce::Colour link      { 0xff0089ff };
    inline const juce::Colour black     { 0xff000000 };
    inline const juce::Colour white     { 0xffffffff };
    inline const juce::Colour lightGrey { 0xffcccccc };

    inline const std::vector<juce::Colour> palette8
    {
        juce::Colour (0xff00ffff), juce::Colour (0xffbdb76b), juce::Colour (0xff6495ed), juce::Colour (0xffff8c00),
        juce::Colour (0xffcd5c5c), juce::Colour (0xffa9cd6e), juce::Colour (0xff81cde4), juce::Colour (0xffdf0060)
    };

    inline const std::vector<juce::Colour> palette12
    {
        juce::Colour (0xff317579), juce::Colour (0xff267964), juce::Colour (0xff718542), juce::Colour (0xff8cad59),
        juce::Colour (0xffd1be67), juce::Colour (0xffcea953), juce::Colour (0xffba6451), juce::Colour (0xffb94d55),
        juce::Colour (0xffba4d7e), juce::Colour (0xff6b4081), juce::Colour (0xff4f4593), juce::Colour (0xff3a4c86)
    };
}
