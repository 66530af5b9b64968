#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Helpers for asserting on single pixels of rendered images.
namespace ImageProbes
{
inline juce::String describe (juce::Colour colour)
{
    return "0x" + colour.toDisplayString (true).toLowerCase();
}

// Every channel, alpha included, within the tolerance.
inline testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
        && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "got " << describe (actual) << ", expected " << describe (expected)
                                       << " (tolerance " << tolerance << ")";
}

// The pixel that contains the given point.
inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    return image.getPixelAt ((int) std::floor (point.x), (int) std::floor (point.y));
}

// The point at the angle (degrees, clockwise from the top) and radius around the centre.
inline juce::Point<float> polar (juce::Point<float> centre, float degrees, float radius)
{
    const auto radians = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (radians), centre.y - radius * std::cos (radians) };
}

inline void saveArtefact (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace ImageProbes
