#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A left-button mouse event at a point of a component, for driving widgets without a window.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> position, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    const auto point = position.toFloat();

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), point,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, point, now, 1, dragged);
}
