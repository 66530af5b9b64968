#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Object.h"

// Holds the value a ProgressBar shows. It must stay the first base, ahead of
// juce::ProgressBar: that constructor already reads the value through its reference, so a
// value built after it (a member, or a later base) would be read uninitialised.
struct ProgressBarValue
{
    double progress = 0.0;
};

// A juce::ProgressBar that owns the value it shows: 0 to 1 fills that fraction of the
// bar, -1 shows the busy animation.
class ProgressBar : public ProgressBarValue,
                    public juce::ProgressBar,
                    public Object
{
public:
    ProgressBar();
    ~ProgressBar() override = default;

    juce::String getClassName() const override { return "ProgressBar"; }

    void setProgress (double newProgress);

    // The shown value; named here so that it hides the base's private reference to it.
    using ProgressBarValue::progress;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressBar)
};
