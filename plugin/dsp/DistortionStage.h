#pragma once

#include <algorithm>
#include <vector>

#include "StageBlock.h"

// The second stage: an asymmetric hard-knee clipper behind a rising input gain, followed
// by a fixed 2500 Hz low-pass. The negative knee lies at 0.9 times the positive one.
class DistortionStage
{
public:
    DistortionStage() = default;

    void prepare (double sampleRate, int numChannels);
    void reset();

    // A non-finite input poisons the recursive state; these find and clear it per channel.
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

    inline float clip (float v) const { return clip (v, threshold); }

    float getAmount() const noexcept                { return amount; }
    float getThreshold() const noexcept             { return threshold; }
    float getGain() const noexcept                  { return gain; }
    float getLowPassCoefficient() const noexcept    { return lowPassCoefficient; }

private:
    friend struct StageBlock;
    struct Settings
    {
        StageBlock::Run gain, threshold, outputScale;
    };

    static inline float clip (float v, float upperKnee);

    void applyAmount (float newAmount);

    template <size_t numLanes>
    void processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples);

    void processChannels (const float* const* input, float* const* output, int firstChannel, int numChannels, int numSamples);

    float amount = 0.0f;
    float threshold = 0.8f;
    float gain = 1.0f;
    std::vector<float> lowPass;
    float lowPassCoefficient = 0.3f;

    // 1 / (2 amount + 1), worked out when the amount changes; valid because the amount
    // changes only through setAmount and setAmounts.
    float outputScale = 1.0f;

    Settings settings;
    bool settingsVary = false;
    StageBlock::Run clipped[2], pairTerms[2];

    static constexpr float slopeBeyondKnee = 0.1f;
    static constexpr float lowerKneeRatio = 0.9f;
};

// Straight-line selects, so that a loop of them vectorises.
inline float DistortionStage::clip (float v, float upperKnee)
{
    const auto t = upperKnee;
    const auto k = -t * lowerKneeRatio;
    const auto above = t + (v - t) * slopeBeyondKnee;
    const auto below = k + (v - k) * slopeBeyondKnee;
    return v > t ? above : (v < k ? below : v);
}
