#pragma once

#include "AudioProcessor.h"

// A processor whose start-up update check is switched off, for tests of everything else:
// the check would write an installation id into the settings file two seconds in.
struct QuietProcessor : public AudioProcessor
{
    QuietProcessor() { updateCheckTimer.stopTimer(); }
};
