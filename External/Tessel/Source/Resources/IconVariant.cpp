#include "IconVariant.h"

// Packs a colour as premultiplied ARGB. Opaque colours stay as they are, and every fully
// transparent colour becomes 0. Otherwise each channel is scaled by alpha/256 with rounding: alpha
// 128 and red 255 give (255·128+127)>>8 = 127.
juce::uint32 ColourLess::premultiplied (juce::Colour colour) noexcept
{
    const auto alpha = (juce::uint32) colour.getAlpha();

    if (alpha == 255)
        return colour.getARGB();

    if (alpha == 0)
        return 0;

    const auto scale = [alpha] (juce::uint8 component) { return ((juce::uint32) component * alpha + 127) >> 8; };
    return (alpha << 24) | (scale (colour.getRed()) << 16) | (scale (colour.getGreen()) << 8) | scale (colour.getBlue());
}

IconSpec::IconSpec (const juce::String& iconName)
    : name (iconName)
{
}

IconSpec& IconSpec::withColour (juce::Colour colour)
{
    // Maps opaque black to the given colour, and returns *this so calls can be chained.
    replacements.emplace (juce::Colour (0xff000000), colour);
    return *this;
}
