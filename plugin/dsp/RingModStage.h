#pragma once

#include <cmath>
#include <vector>

#include "StageBlock.h"

// The fourth stage: multiplication with a sine carrier between 50 and 300 Hz. The phase is
// kept in double precision, so the carrier stays clean over long runs.
class RingModStage
{
public:
    RingModStage() = default;

    void prepare (double newSampleRate, int numChannels);
    void reset();

    // One amount for every sample from the next run on.
    void setAmount (float newAmount);

    // One amount per sample of the next run (at most StageBlock::maxLength); the last one
    // is the stage's amount afterwards.
    void setAmounts (const float* newAmounts, int numSamples);

    // Runs numSamples (at most StageBlock::maxLength) of one or two channels, the first of
    // them firstChannel, from input into output (separate arrays).
    void process (const float* const* input, float* const* output, int firstChannel, int numChannels, int numSamples,
                  StageBlock::VectorPath path);

    // One sample of one channel.
    float process (float x, int channel);

    float getFrequency() const noexcept { return frequency; }

private:
    friend struct StageBlock;

    template <size_t numLanes>
    void processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples);

    void processChannels (const float* const* input, float* const* output, int firstChannel, int numChannels, int numSamples);

    float frequency = 440.0f;
    double sampleRate = 44100.0;
    std::vector<double> phase;

    // The phase advance of every sample of a run, and each channel's phase at each sample.
    std::array<double, StageBlock::maxLength> increments;
    bool settingsVary = false;
    std::array<double, StageBlock::maxLength> phases[2];
    StageBlock::Run carrierOfFirst;
};
