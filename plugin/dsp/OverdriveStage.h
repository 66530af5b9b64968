#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The first stage: a warm soft saturation. The drive rises with the amount, an envelope
// follower pulls it back on loud passages, the curve runs at twice the sample rate, and
// a presence boost, a falling low-pass and a DC blocker follow; the first tenth of the
// amount cross-fades from the dry input to the wet signal.
class OverdriveStage
{
public:
    OverdriveStage() = default;

    void prepare (double newSampleRate, int numChannels);
    void reset();

    // A non-finite input poisons the recursive state; these find and clear it per channel.
    bool hasFiniteState (int channel) const;
    void resetChannel (int channel);

    void setAmount (float newAmount);

    inline float process (float x, int channel);

    // The saturating curve on its own: odd-symmetric, 0 at 0, within -1 ... 1.
    static inline float shape (float v);

    float getAmount() const noexcept                    { return amount; }
    float getGain() const noexcept                      { return gain; }
    double getSampleRate() const noexcept               { return sampleRate; }
    float getLowPassCoefficient() const noexcept        { return lowPassCoefficient; }
    float getOversampleCoefficient() const noexcept     { return oversampleCoefficient; }
    float getPresenceLowCoefficient() const noexcept    { return presenceLowCoefficient; }
    float getPresenceHighCoefficient() const noexcept   { return presenceHighCoefficient; }
    float getAttackCoefficient() const noexcept         { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept        { return releaseCoefficient; }

private:
    // Everything one channel remembers, side by side, so that a sample touches one cache
    // line and one pointer instead of nine.
    struct ChannelState
    {
        float dcState = 0.0f;
        float lowPass1 = 0.0f;
        float lowPass2 = 0.0f;
        float oversampleState1 = 0.0f;
        float oversampleState2 = 0.0f;
        float previousInput = 0.0f;
        float presenceLow = 0.0f;
        float presenceHigh = 0.0f;
        float envelope = 0.0f;
    };

    inline float processOversampled (float y, ChannelState& state) const;

    static constexpr float twoOverPi = 0.63661975f;
    static constexpr float dcBlockerPole = 0.995f;

    float amount = 0.0f;
    float gain = 1.0f;
    double sampleRate = 44100.0;
    std::vector<ChannelState> channels;
    float lowPassCoefficient = 0.0f;
    float oversampleCoefficient = 0.0f;
    float presenceLowCoefficient = 0.0f;
    float presenceHighCoefficient = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;

    // Terms of the output mix that depend on the amount only, worked out when it changes;
    // valid because the amount changes only through setAmount.
    float wetShare = 0.0f;
    float dryShare = 1.0f;
    float wetScale = 1.0f;
};

// Defined here so that the engine's per-sample loop can inline it.
inline float OverdriveStage::shape (float v)
{
    auto w = v / (std::abs (v) * 0.5f + 1.0f);
    w = std::abs (w) * w * 0.3f + w;
    w = w / (std::abs (w) * 0.3f + 1.0f);
    return std::atan ((std::abs (w) * w * 0.15f + w) * 1.5f) * twoOverPi;
}

inline float OverdriveStage::processOversampled (float y, ChannelState& state) const
{
    const auto p = oversampleCoefficient;

    // The midpoint between the last input and this one is shaped too, then dropped.
    auto s = shape ((y + state.previousInput) * 0.5f * gain);
    state.oversampleState1 = (state.oversampleState1 - s) * p + s;
    state.oversampleState2 = (state.oversampleState2 - state.oversampleState1) * p + state.oversampleState1;

    s = shape (y * gain);
    state.oversampleState1 = (state.oversampleState1 - s) * p + s;
    state.oversampleState2 = (state.oversampleState2 - state.oversampleState1) * p + state.oversampleState1;

    state.previousInput = y;
    return state.oversampleState2;
}

inline float OverdriveStage::process (float x, int channel)
{
    auto& state = channels[(size_t) channel];
    const auto a = amount;

    const auto level = std::abs (x * gain);
    const auto pole = level > state.envelope ? attackCoefficient : releaseCoefficient;
    state.envelope = (state.envelope - level) * pole + level;

    // Loud passages lower the drive, at most by half.
    const auto g = std::max (0.5f, 1.0f - state.envelope * 0.3f * a);
    const auto u = processOversampled (g * x, state);

    state.presenceLow = (state.presenceLow - u) * presenceLowCoefficient + u;
    const auto u1 = (u - state.presenceLow) * 0.5f * a + u;

    state.presenceHigh = (state.presenceHigh - u1) * presenceHighCoefficient + u1;
    const auto u2 = (u1 - state.presenceHigh) * 0.3f * a + u1;

    const auto c = lowPassCoefficient;
    state.lowPass1 = (state.lowPass1 - u2) * c + u2;
    state.lowPass2 = (state.lowPass2 - state.lowPass1) * c + state.lowPass1;

    const auto h = state.lowPass2 - state.dcState;
    state.dcState = state.lowPass2 - h * dcBlockerPole;

    return wetScale * h * wetShare + dryShare * x;
}
