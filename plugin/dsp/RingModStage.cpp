#include "RingModStage.h"

#include <algorithm>

void RingModStage::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    phase.resize ((size_t) std::max (0, numChannels), 0.0);
    reset();
}

void RingModStage::reset()
{
    std::fill (phase.begin(), phase.end(), 0.0);
}

void RingModStage::setAmount (float newAmount)
{
    frequency = newAmount * 250.0f + 50.0f;
}
