#pragma once

#include <functional>

#include "Object.h"

// Runs its function once, on whichever thread destroys it, however the scope is left.
class ScopedAction : public Object
{
public:
    explicit ScopedAction (std::function<void()> actionToRun);
    ~ScopedAction() override;

    juce::String getClassName() const override { return "ScopedAction"; }

    std::function<void()> action;
};
