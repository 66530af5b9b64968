#pragma once

#include "Core/Object.h"
#include "LookAndFeel/TesselLookAndFeel.h"

// The editor's look-and-feel: the framework's, with a slimmer ring around the knob and a
// longer pointer.
class LookAndFeel : public TesselLookAndFeel,
                    public Object
{
public:
    LookAndFeel() = default;
    ~LookAndFeel() override = default;

    juce::String getClassName() const override;

    float getRotaryKnobInset() override;
    float getRotaryPointerLength() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
