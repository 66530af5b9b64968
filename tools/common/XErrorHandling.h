#pragma once

// Like a DAW, a program that hosts windows must outlive their X errors: without a window
// manager some atoms that JUCE's windows ask for do not exist, and Xlib's default error
// handler would end the process. JUCE installs its own handler only in applications.
void ignoreXErrors();
