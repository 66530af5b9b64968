#pragma once

#include "Object.h"

// Announces changes of an on-screen keyboard. Desktop platforms have none, so the
// signal never fires and the keyboard is never shown.
class VirtualKeyboardStateListener : public Object
{
public:
    VirtualKeyboardStateListener() = default;
    ~VirtualKeyboardStateListener() override = default;

    juce::String getClassName() const override { return "VirtualKeyboardStateListener"; }

    int getKeyboardHeight() const noexcept { return 0; }
    bool isKeyboardVisible() const noexcept { return false; }

    Nano::Signal<void()> stateChanged;
};
