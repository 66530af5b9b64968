#pragma once

#include <juce_events/juce_events.h>

#include "Object.h"

// A juce::Timer that announces every tick through a signal. A single-shot timer deletes
// itself after its first tick, once its slots have run.
class Timer : public juce::Timer,
              public Object
{
public:
    Timer() = default;
    ~Timer() override = default;

    juce::String getClassName() const override { return "Timer"; }

    void timerCallback() override;

    // Calls the receiver's member function once after the delay. Nobody owns the timer:
    // it deletes itself, and when the receiver has gone by then it simply ticks unheard.
    // The result serves only to watch it (through an ObjectPointer), never to keep it.
    template <auto Method, typename Receiver>
    static Timer* callAfterDelay (Receiver* receiver, int delayMilliseconds)
    {
        auto* timer = new Timer();
        timer->singleShot = true;
        timer->tick.template connect<Method> (receiver);
        timer->startTimer (delayMilliseconds);
        return timer;
    }

    Nano::Signal<void()> tick;
    bool singleShot = false;
};
