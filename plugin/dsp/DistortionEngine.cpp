#include "DistortionEngine.h"

namespace
{
constexpr std::array<float, 4> stageCentres { 0.125f, 0.375f, 0.625f, 0.875f };
constexpr float stageWidth = 0.35f;
constexpr float halfPi = 1.5707964f;
constexpr double rampLengthSeconds = 0.05;
} // namespace

void DistortionEngine::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;

    overdrive.prepare (sampleRate, numChannels);
    distortion.prepare (sampleRate, numChannels);
    bitcrush.prepare (sampleRate, numChannels);
    ringMod.prepare (sampleRate, numChannels);

    resetDriveRamp();
}

void DistortionEngine::reset()
{
    overdrive.reset();
    distortion.reset();
    bitcrush.reset();
    ringMod.reset();

    resetDriveRamp();
}

void DistortionEngine::resetDriveRamp()
{
    // A running ramp ends at its target.
    drive.reset (sampleRate, rampLengthSeconds);
}

void DistortionEngine::setDrive (float knobValue)
{
    drive.setTargetValue (knobValue);
}

float DistortionEngine::stageWeight (float x, float centre, float width)
{
    const auto d = std::abs (x - centre);

    if (d > width)
        return 0.0f;

    return std::cos (d / width * halfPi);
}

void DistortionEngine::updateStages (float knobValue)
{
    const auto m = knobValue;

    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = stageWeight (m, stageCentres[i], stageWidth);

    weightSum = weights[0] + weights[1] + weights[2] + weights[3];

    overdrive.setAmount (std::min (1.0f, 2.0f * m));
    distortion.setAmount (juce::jlimit (0.0f, 1.0f, 2.0f * (m - 0.25f)));
    bitcrush.setAmount (std::max (0.0f, 2.0f * (m - 0.5f)));
    ringMod.setAmount (std::max (0.0f, 4.0f * (m - 0.75f)));
}

void DistortionEngine::process (juce::AudioBuffer<float>& buffer)
{
    const auto numChannelsToProcess = std::min (buffer.getNumChannels(), numChannels);
    const auto numSamples = buffer.getNumSamples();
    auto* const* samples = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = drive.getNextValue();

        // The settings follow every sample of a ramp; the landing sample keeps the last
        // ones and the exact target takes effect with the next block.
        if (i == 0 || drive.isSmoothing())
            updateStages (m);

        for (int ch = 0; ch < numChannelsToProcess; ++ch)
        {
            const auto x = samples[ch][i];

            const auto a = overdrive.process (x, ch);
            const auto b = distortion.process (x, ch);
            const auto c = bitcrush.process (x, ch);
            const auto d = ringMod.process (x, ch);

            auto y = weights[0] * a + weights[1] * b + weights[2] * c + weights[3] * d;

            if (weightSum > 0.0f)
                y = y / weightSum;

            samples[ch][i] = y;
        }
    }

    recoverFromNonFiniteState (numChannelsToProcess);
}

void DistortionEngine::recoverFromNonFiniteState (int numChannelsProcessed)
{
    // One NaN or infinity from upstream would otherwise stay in the recursive states for
    // good, and every weighted mean would be NaN, even with the knob at 0. The ring
    // modulator's phase never sees the signal, so its carrier runs on undisturbed.
    for (int ch = 0; ch < numChannelsProcessed; ++ch)
    {
        if (overdrive.hasFiniteState (ch) && distortion.hasFiniteState (ch) && bitcrush.hasFiniteState (ch))
            continue;

        overdrive.resetChannel (ch);
        distortion.resetChannel (ch);
        bitcrush.resetChannel (ch);
    }
}
