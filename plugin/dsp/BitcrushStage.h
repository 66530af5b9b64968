#pragma once

#include <cmath>
#include <vector>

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

    void setAmount (float newAmount);

    inline float process (float x, int channel);

    float getAmount() const noexcept    { return amount; }
    int getHoldSamples() const noexcept { return holdSamples; }
    int getBits() const noexcept        { return bits; }
    float getLevels() const noexcept    { return levels; }

private:
    struct ChannelState
    {
        float held = 0.0f;
        int counter = 0;
    };

    double sampleRate = 44100.0;
    float amount = 0.0f;
    int holdSamples = 1;
    int bits = 16;
    float levels = 65536.0f;
    std::vector<ChannelState> channels;

    // The rate relative to 44100 Hz in single precision, worked out once per prepare; valid
    // because the sample rate changes only through prepare.
    float rateRatio = 1.0f;
};

// Defined here so that the engine's per-sample loop can inline it.
inline float BitcrushStage::process (float x, int channel)
{
    auto& state = channels[(size_t) channel];

    // Reached or passed: a hold that shrank below the count takes a value at once.
    if (++state.counter >= holdSamples)
    {
        state.counter = 0;
        state.held = x;
    }

    return std::round (state.held * levels) / levels;
}
