#pragma once

#include <map>

#include <juce_graphics/juce_graphics.h>

// Orders colours by their premultiplied ARGB value, so every fully transparent colour
// counts as the same key.
struct ColourLess
{
    static juce::uint32 premultiplied (juce::Colour colour) noexcept;

    bool operator() (juce::Colour a, juce::Colour b) const noexcept
    {
        return premultiplied (a) < premultiplied (b);
    }
};

using ColourReplacements = std::map<juce::Colour, juce::Colour, ColourLess>;

// Names one variant of an icon: the resource file and the colours painted instead of the
// ones the resource was drawn in.
struct IconSpec
{
    explicit IconSpec (const juce::String& iconName);

    // Icons are drawn in black: paints the given colour instead. The first colour given
    // for black stays.
    IconSpec& withColour (juce::Colour colour);

    juce::String name;
    ColourReplacements replacements;
};
