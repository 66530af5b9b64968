#pragma once

#include <algorithm>
#include <vector>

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
    void setAmount (float newAmount);

    inline float clip (float v) const;
    inline float process (float x, int channel);

    float getAmount() const noexcept                { return amount; }
    float getThreshold() const noexcept             { return threshold; }
    float getGain() const noexcept                  { return gain; }
    float getLowPassCoefficient() const noexcept    { return lowPassCoefficient; }

private:
    float amount = 0.0f;
    float threshold = 0.8f;
    float gain = 1.0f;
    std::vector<float> lowPass;
    float lowPassCoefficient = 0.3f;

    // 1 / (2 amount + 1), worked out when the amount changes; valid because the amount
    // changes only through setAmount.
    float outputScale = 1.0f;

    static constexpr float slopeBeyondKnee = 0.1f;
    static constexpr float lowerKneeRatio = 0.9f;
};

// Defined here so that the engine's per-sample loop can inline them.
inline float DistortionStage::clip (float v) const
{
    const auto t = threshold;

    if (v > t)
        return t + (v - t) * slopeBeyondKnee;

    const auto k = -t * lowerKneeRatio;

    if (v < k)
        return k + (v - k) * slopeBeyondKnee;

    return v;
}

inline float DistortionStage::process (float x, int channel)
{
    const auto v = clip (x * gain);
    auto& y = lowPass[(size_t) channel];
    y = (v - y) * lowPassCoefficient + y;
    return outputScale * y;
}
