#pragma once

#include <algorithm>
#include <vector>

#include "StageBase.h"

// The second stage: an asymmetric hard-knee clipper behind a rising input gain, followed
// by a fixed 2500 Hz low-pass. The negative knee lies at 0.9 times the positive one.
class DistortionStage : public StageBase<DistortionStage>
{
public:
    DistortionStage() = default;

    // A non-finite input poisons the recursive state; this finds it per channel, and
    // resetChannel clears it.
    bool hasFiniteState (int channel) const;

    inline float clip (float v) const { return clip (v, threshold); }

    float getAmount() const noexcept                { return amount; }
    float getThreshold() const noexcept             { return threshold; }
    float getGain() const noexcept                  { return gain; }
    float getLowPassCoefficient() const noexcept    { return lowPassCoefficient; }

private:
    friend class StageBase<DistortionStage>;

    struct ChannelState
    {
        float lowPass = 0.0f;
    };

    struct Settings
    {
        StageBlock::Run gain, threshold, outputScale;
    };

    static inline float clip (float v, float upperKnee);

    void applySampleRate (double sampleRate);
    void applyAmount (float newAmount);
    void applyAmounts (const float* newAmounts, int numSamples);

    template <size_t numLanes>
    void processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples);

    float amount = 0.0f;
    float threshold = 0.8f;
    float gain = 1.0f;
    std::vector<ChannelState> channels;
    float lowPassCoefficient = 0.3f;

    // 1 / (2 amount + 1), worked out when the amount changes; valid because the amount
    // changes only through setAmount and setAmounts.
    float outputScale = 1.0f;

    Settings settings;
    StageBlock::Run clipped[2], pairTerms[2];

    static constexpr float slopeBeyondKnee = 0.1f;
    static constexpr float lowerKneeRatio = 0.9f;
};

extern template class StageBase<DistortionStage>;

// Straight-line selects, so that a loop of them vectorises.
inline float DistortionStage::clip (float v, float upperKnee)
{
    const auto t = upperKnee;
    const auto k = -t * lowerKneeRatio;
    const auto above = t + (v - t) * slopeBeyondKnee;
    const auto below = k + (v - k) * slopeBeyondKnee;
    return v > t ? above : (v < k ? below : v);
}
