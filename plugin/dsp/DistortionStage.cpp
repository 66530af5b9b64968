#include "DistortionStage.h"

#include <cmath>

namespace
{
// -2 pi times the 2500 Hz corner, with 2 pi taken in single precision first.
constexpr float minusTwoPiTimes2500 = -15707.9638671875f;
} // namespace

void DistortionStage::applySampleRate (double sampleRate)
{
    lowPassCoefficient = 1.0f - std::exp (minusTwoPiTimes2500 / (float) sampleRate);
}

bool DistortionStage::hasFiniteState (int channel) const
{
    return std::isfinite (channels[(size_t) channel].lowPass);
}

void DistortionStage::applyAmount (float newAmount)
{
    amount = newAmount;
    gain = amount * 31.0f + 1.0f;
    threshold = 0.8f - amount * 0.6f;
    outputScale = 1.0f / (amount * 2.0f + 1.0f);
}

void DistortionStage::applyAmounts (const float* newAmounts, int numSamples)
{
    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        const auto b = newAmounts[i];
        settings.gain[i] = b * 31.0f + 1.0f;
        settings.threshold[i] = 0.8f - b * 0.6f;
        settings.outputScale[i] = 1.0f / (b * 2.0f + 1.0f);
    }
}

// The clipper over the run, then the low-pass for the channels together (written as
// state = (1 - c) state + c v, one multiply and one add from a sample to the next), then
// the output scale.
template <size_t numLanes>
void DistortionStage::processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples)
{
    const auto n = (size_t) numSamples;
    const auto& s = settings;
    const auto steadyGain = gain;
    const auto steadyThreshold = threshold;
    const auto steadyOutputScale = outputScale;

    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        const auto* __restrict x = input[c];
        auto* __restrict v = clipped[c].data();

        if (settingsVary)
            for (size_t i = 0; i < n; ++i)
                v[i] = clip (x[i] * s.gain[i], s.threshold[i]);
        else
            for (size_t i = 0; i < n; ++i)
                v[i] = clip (x[i] * steadyGain, steadyThreshold);
    }

    const auto share = lowPassCoefficient;
    const auto keep = 1.0f - share;
    float state[numLanes];

    for (size_t c = 0; c < (size_t) numLanes; ++c)
        state[c] = channels[(size_t) firstChannel + c].lowPass;

    // Two samples per step: y[i] = keep^2 y[i - 2] + (keep share v[i - 1] + share v[i]), so
    // that the even and the odd samples form two chains that wait on each other only every
    // second sample. The terms in brackets come first, over the run. The result differs
    // from the step-by-step filter only by rounding (a few units in the last place).
    const auto keepSquared = keep * keep;

    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        const auto* __restrict v = clipped[c].data();
        auto* __restrict terms = pairTerms[c].data();

        for (size_t i = 1; i < n; ++i)
            terms[i] = keep * (v[i - 1] * share) + v[i] * share;
    }

    float even[numLanes], odd[numLanes];

    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        even[c] = state[c] * keep + clipped[c][0] * share;
        output[c][0] = even[c];
        odd[c] = state[c];
    }

    size_t pair = 1;

    for (; pair + 1 < n; pair += 2)
    {
        for (size_t c = 0; c < (size_t) numLanes; ++c)
        {
            odd[c] = odd[c] * keepSquared + pairTerms[c][pair];
            even[c] = even[c] * keepSquared + pairTerms[c][pair + 1];
            output[c][pair] = odd[c];
            output[c][pair + 1] = even[c];
        }
    }

    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        if (pair < n)
        {
            odd[c] = odd[c] * keepSquared + pairTerms[c][pair];
            output[c][pair] = odd[c];
        }

        state[c] = output[c][n - 1];
    }

    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        channels[(size_t) firstChannel + c].lowPass = state[c];

        auto* __restrict out = output[c];

        if (settingsVary)
            for (size_t i = 0; i < n; ++i)
                out[i] = s.outputScale[i] * out[i];
        else
            for (size_t i = 0; i < n; ++i)
                out[i] = steadyOutputScale * out[i];
    }
}

template class StageBase<DistortionStage>;
