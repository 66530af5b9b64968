#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "FastMath.h"
#include "StageBase.h"

// The first stage: a warm soft saturation. The drive rises with the amount, an envelope
// follower pulls it back on loud passages, the curve runs at twice the sample rate, and
// a presence boost, a falling low-pass and a DC blocker follow; the first tenth of the
// amount cross-fades from the dry input to the wet signal.
class OverdriveStage : public StageBase<OverdriveStage>
{
public:
    OverdriveStage() = default;

    // A non-finite input poisons the recursive state; this finds it per channel, and
    // resetChannel clears it.
    bool hasFiniteState (int channel) const;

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
    friend class StageBase<OverdriveStage>;

    // Everything one channel remembers.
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

    // The settings of every sample of a run.
    struct Settings
    {
        StageBlock::Run amount, gain, lowPass, wetScale, wetShare, dryShare;
    };

    void applySampleRate (double newSampleRate);
    void applyAmount (float newAmount);
    void applyAmounts (const float* newAmounts, int numSamples);

    template <size_t numLanes>
    void processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples);

    template <size_t numLanes, bool vary>
    void runLanes (const float* const* input, float* const* output, int firstChannel, int numSamples);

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
    // valid because the amount changes only through setAmount and setAmounts.
    float wetShare = 0.0f;
    float dryShare = 1.0f;
    float wetScale = 1.0f;

    Settings settings;

    // The channels of a run interleaved (sample by sample): the driven input (after the
    // previous one), the two shaped values of each sample (scaled for the first filter)
    // and the filtered signal; and the gain of each value while the amount moves.
    using Interleaved = std::array<float, 2 * StageBlock::maxLength>;
    Interleaved driven, shapedMidpoint, shapedBoth, filtered, interleavedGains;
};

extern template class StageBase<OverdriveStage>;

// Four steps towards a soft knee, then atan to bound it. With e = |v| / 2 + 1 the steps
// give w = p / e^2 after the second and w = p / q after the third, where p = v (e + 0.3 |v|)
// and q = 0.3 |p| + e^2, and the argument of atan is 1.5 |p| (q + 0.15 |p|) / q^2 in size:
// all of it without a division, so that atan's own takes the only one. Arguments beyond
// 1e6 in size, where the curve is flat to within a float, are taken as 1e6, so that the
// products stay finite; infinity and NaN give NaN, as the steps themselves do.
inline float OverdriveStage::shape (float v)
{
    const auto size = std::abs (v);
    const auto a = size > 1.0e6f ? 1.0e6f : size;
    const auto e = a * 0.5f + 1.0f;
    const auto p = a * (e + 0.3f * a);
    const auto q = 0.3f * p + e * e;
    const auto n = 1.5f * p * (q + 0.15f * p);
    const auto curve = FastMath::atanOfRatio (n, q * q) * twoOverPi;
    return size <= 3.40282347e38f ? std::copysign (curve, v) : v - v;
}
