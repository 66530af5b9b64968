#pragma once

// The framework's own colour ids, used beside JUCE's with juce::LookAndFeel::setColour
// and juce::Component::findColour. Ids above 0x7fffffff are kept as the int with the
// same bits, which is how JUCE passes them around.
namespace TesselColourIds
{
    enum ColourIds : int
    {
        outlineColourId               = 0x900e403,
        accentColourId                = 0x900e404,
        greyColourId                  = static_cast<int> (0xed005420u),
        overlayBackdropColourId       = 0x900fb10,
        rotaryTrackColourId           = 0x900fd00,
        rotaryPointerColourId         = 0x900fd01,
        rotaryPointerDisabledColourId = 0x900fd02,
        iconOverColourId              = static_cast<int> (0xffede001u)
    };
}
