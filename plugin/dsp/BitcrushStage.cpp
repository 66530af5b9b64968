#include "BitcrushStage.h"

#include <algorithm>

void BitcrushStage::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    rateRatio = (float) (sampleRate / 44100.0);
    channels.resize ((size_t) std::max (0, numChannels));

    setAmount (amount);
    reset();
}

void BitcrushStage::reset()
{
    std::fill (channels.begin(), channels.end(), ChannelState {});
}

bool BitcrushStage::hasFiniteState (int channel) const
{
    return std::isfinite (channels[(size_t) channel].held);
}

void BitcrushStage::resetChannel (int channel)
{
    channels[(size_t) channel] = {};
}

void BitcrushStage::setAmount (float newAmount)
{
    amount = newAmount;
    holdSamples = (int) (rateRatio * 31.0f * amount) + 1;
    bits = std::max (2, 16 - (int) (amount * 12.0f));
    // Exactly 2 to the power of bits; the shift covers every amount from 0 up.
    levels = bits <= 30 ? (float) (1 << bits) : std::ldexp (1.0f, bits);
}
