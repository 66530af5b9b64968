#include "ProgressBar.h"

ProgressBar::ProgressBar()
    : juce::ProgressBar (ProgressBarValue::progress)
{
}

void ProgressBar::setProgress (double newProgress)
{
    // The JUCE base polls the value on its own timer and repaints when it moves.
    progress = newProgress;
}
