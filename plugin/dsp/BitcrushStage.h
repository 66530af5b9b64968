#pragma once

#include <cmath>
#include <vector>

#include "StageBlock.h"

// The third stage: sample-and-hold rate reduction with quantisation. The hold time in
// seconds is the same at every sample rate.
class BitcrushStage
{
public:
    BitcrushStage() = default;

    void prepare (double newSampleRate, int numChannels);
    void reset();

    // A non-finite input, once taken, repeats until the next take (up to a whole hold);
    // these find the held value and clear the channel at once.
    bool hasFiniteState (int channel) const;
    void resetChannel (int channel);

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

    float getAmount() const noexcept    { return amount; }
    int getHoldSamples() const noexcept { return holdSamples; }
    int getBits() const noexcept        { return bits; }
    float getLevels() const noexcept    { return levels; }

private:
    friend struct StageBlock;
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

    void applyAmount (float newAmount);
    void holdSteadily (const float* input, float* output, size_t numSamples, float& held, int& counter) const;
    static void quantise (const float* held, float* output, const float* levels, const float* stepSize, size_t numSamples);

    template <size_t numLanes>
    void processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples);

    void processChannels (const float* const* input, float* const* output, int firstChannel, int numChannels, int numSamples);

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
    bool settingsVary = false;
    StageBlock::Run heldRun[2];
};
