#include "Timer.h"

void Timer::timerCallback()
{
    tick.fire();

    // The delete is the callback's last step; nothing touches the timer after it.
    if (singleShot)
        delete this;
}
