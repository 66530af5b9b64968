#pragma once

// Like a DAW, a program that hosts windows must outlive their X errors: without a window
// manager some atoms that JUCE's windows ask for do not exist, and Xlib's default error
// handler would end the process. JUCE installs its own handler only in applications.
void ignoreXErrors();

// Like ignoreXErrors, but every error other than a missing atom's is written to standard
// error and counted, so that a run can fail on one.
void recordXErrors();
int getNumXErrors();
