#pragma once

#include <juce_core/juce_core.h>

// Installs the package without any question and logs how it went.
void runInstaller (const juce::String& installerPath);

// Mode "/PERFORM": -1 when the package is missing, else 0 whatever the outcome.
int runPerformMode (const juce::String& installerPath);
