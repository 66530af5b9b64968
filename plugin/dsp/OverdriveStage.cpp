#include "OverdriveStage.h"

namespace
{
// -2 pi and its multiples, as single-precision values.
constexpr float minusTwoPi = -6.2831855f;
constexpr float minusTwoPiTimes500 = -3141.5927734375f;
constexpr float minusTwoPiTimes2000 = -12566.37109375f;
} // namespace

void OverdriveStage::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    channels.resize ((size_t) std::max (0, numChannels));

    const auto r = (float) sampleRate;
    presenceLowCoefficient = std::exp (minusTwoPiTimes500 / r);
    presenceHighCoefficient = std::exp (minusTwoPiTimes2000 / r);
    // A corner at 0.4 times the rate for the doubled rate, so the same pole at every rate.
    oversampleCoefficient = std::exp (r * 0.4f * minusTwoPi / (r + r));
    attackCoefficient = std::exp (-1.0f / (r * 0.001f));
    releaseCoefficient = std::exp (-1.0f / (r * 0.05f));

    reset();
}

void OverdriveStage::reset()
{
    std::fill (channels.begin(), channels.end(), ChannelState {});
}

bool OverdriveStage::hasFiniteState (int channel) const
{
    const auto& s = channels[(size_t) channel];
    return std::isfinite (s.dcState + s.lowPass1 + s.lowPass2 + s.oversampleState1 + s.oversampleState2
                          + s.previousInput + s.presenceLow + s.presenceHigh + s.envelope);
}

void OverdriveStage::resetChannel (int channel)
{
    channels[(size_t) channel] = {};
}

void OverdriveStage::setAmount (float newAmount)
{
    amount = newAmount;
    gain = amount * 8.0f + 1.0f;
    // The corner falls from 12000 Hz at amount 0 to 3000 Hz at amount 1.
    lowPassCoefficient = std::exp ((12000.0f - amount * amount * 9000.0f) * minusTwoPi / (float) sampleRate);

    wetShare = std::min (1.0f, amount * 10.0f);
    dryShare = 1.0f - wetShare;
    wetScale = 1.0f / (amount * 0.5f + 1.0f);
}
