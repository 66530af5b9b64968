/*
 * Declares a text button that is its own click listener and a size-hint source; it exposes clicks
 * and toggles as signals and hover as plain callbacks, which may stay empty.
 */
#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Object.h"
#include "SizeHint.h"

// A juce::TextButton that reports clicks and toggles through signals.
class TextButton : public juce::TextButton,
                   public juce::Button::Listener,
                   public Object,
                   public SizeHint
{
public:
    // Starts with no text and a vertical hint of at most 20 pixels.
    TextButton();
    ~TextButton() override;

    juce::String getClassName() const override { return "TextButton"; }

    void buttonClicked (juce::Button* button) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    Nano::Signal<void()> clicked;
    Nano::Signal<void (bool)> toggled;
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButton)
};
