#pragma once

#include <cmath>
#include <vector>

#include "StageBase.h"

// The third stage: sample-and-hold rate reduction with quantisation. The hold time in
// seconds is the same at every sample rate.
class BitcrushStage : public StageBase<BitcrushStage>
{
public:
    BitcrushStage() = default;

    // A non-finite input, once taken, repeats until the next take (up to a whole hold);
    // this finds the held value, and resetChannel clears the channel at once.
    bool hasFiniteState (int channel) const;

    float getAmount() const noexcept    { return amount; }
    int getHoldSamples() const noexcept { return holdSamples; }
    int getBits() const noexcept        { return bits; }
    float getLevels() const noexcept    { return levels; }

private:
    friend class StageBase<BitcrushStage>;

    struct ChannelState
    {
        float held = 0.0f;
        int counter = 0;
    };

    struct Settings
    {
        std::array<int, StageBlock::maxLength> holdSamples;
        StageBlock::Run levels, stepSize;
    };

    void applySampleRate (double newSampleRate);
    void applyAmount (float newAmount);
    void applyAmounts (const float* newAmounts, int numSamples);
    void holdSteadily (const float* input, float* output, size_t numSamples, float& held, int& counter) const;
    static void quantise (const float* held, float* output, const float* levels, const float* stepSize, size_t numSamples);

    template <size_t numLanes>
    void processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples);

    double sampleRate = 44100.0;
    float amount = 0.0f;
    int holdSamples = 1;
    int bits = 16;
    float levels = 65536.0f;
    std::vector<ChannelState> channels;

    // The rate relative to 44100 Hz in single precision, worked out once per prepare; valid
    // because the sample rate changes only through prepare.
    float rateRatio = 1.0f;

    Settings settings;
    StageBlock::Run heldRun[2];
};

extern template class StageBase<BitcrushStage>;
