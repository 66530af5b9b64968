#pragma once

#include <cmath>
#include <vector>

#include "StageBase.h"

// The fourth stage: multiplication with a sine carrier between 50 and 300 Hz. The phase is
// kept in double precision, so the carrier stays clean over long runs.
class RingModStage : public StageBase<RingModStage>
{
public:
    RingModStage() = default;

    float getFrequency() const noexcept { return frequency; }

private:
    friend class StageBase<RingModStage>;

    // The carrier's phase in cycles, 0 up to (not including) 1.
    struct ChannelState
    {
        double phase = 0.0;
    };

    void applySampleRate (double newSampleRate);
    void applyAmount (float newAmount);
    void applyAmounts (const float* newAmounts, int numSamples);

    template <size_t numLanes>
    void processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples);

    float frequency = 440.0f;
    double sampleRate = 44100.0;
    std::vector<ChannelState> channels;

    // The phase advance of every sample of a run, and each channel's phase at each sample.
    std::array<double, StageBlock::maxLength> increments;
    std::array<double, StageBlock::maxLength> phases[2];
    StageBlock::Run carrierOfFirst;
};

extern template class StageBase<RingModStage>;
