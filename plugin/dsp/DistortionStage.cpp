#include "DistortionStage.h"

#include <cmath>

namespace
{
// -2 pi times the 2500 Hz corner, with 2 pi taken in single precision first.
constexpr float minusTwoPiTimes2500 = -15707.9638671875f;
} // namespace

void DistortionStage::prepare (double sampleRate, int numChannels)
{
    lowPass.resize ((size_t) std::max (0, numChannels), 0.0f);
    lowPassCoefficient = 1.0f - std::exp (minusTwoPiTimes2500 / (float) sampleRate);
    reset();
}

void DistortionStage::reset()
{
    std::fill (lowPass.begin(), lowPass.end(), 0.0f);
}

bool DistortionStage::hasFiniteState (int channel) const
{
    return std::isfinite (lowPass[(size_t) channel]);
}

void DistortionStage::resetChannel (int channel)
{
    lowPass[(size_t) channel] = 0.0f;
}

void DistortionStage::setAmount (float newAmount)
{
    amount = newAmount;
    gain = amount * 31.0f + 1.0f;
    threshold = 0.8f - amount * 0.6f;
    outputScale = 1.0f / (amount * 2.0f + 1.0f);
}
