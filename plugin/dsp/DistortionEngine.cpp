#include "DistortionEngine.h"

#include "FastMath.h"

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
    settingsApplied = false;
}

void DistortionEngine::reset()
{
    overdrive.reset();
    distortion.reset();
    bitcrush.reset();
    ringMod.reset();

    resetDriveRamp();
    settingsApplied = false;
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

    appliedKnob = m;
    settingsApplied = true;
}

// The knob for each sample of the run: the settings follow every sample of a ramp, the
// landing sample keeps the last ones and the exact target takes effect with the next
// block. A steady run gets the settings once, exactly; a moving one per sample.
void DistortionEngine::prepareRun (bool blockStart, int numSamples)
{
    const auto n = (size_t) numSamples;
    auto varies = false;

    // No ramp: every sample gets the target, and the stages keep the settings of the last
    // run where they are still those of this knob value.
    if (! drive.isSmoothing())
    {
        if (blockStart)
            settingsKnob = drive.getTargetValue();

        if (! (settingsApplied && appliedKnob == settingsKnob))
            updateStages (settingsKnob);

        runVaries = false;
        return;
    }

    for (size_t i = 0; i < n; ++i)
    {
        const auto m = drive.getNextValue();

        if ((blockStart && i == 0) || drive.isSmoothing())
        {
            varies = varies || (i > 0 && m != settingsKnob);
            settingsKnob = m;
        }

        knobs[i] = settingsKnob;
    }

    updateStages (settingsKnob);
    runVaries = varies;

    if (varies)
        updateStagesPerSample (numSamples);
}

// The settings of updateStages for every sample of a moving run, over arrays, with the
// polynomial cosine for the weights.
void DistortionEngine::updateStagesPerSample (int numSamples)
{
    const auto n = (size_t) numSamples;

    for (size_t i = 0; i < n; ++i)
    {
        const auto m = knobs[i];
        auto sum = 0.0f;

        for (size_t stage = 0; stage < stageCentres.size(); ++stage)
        {
            const auto d = std::abs (m - stageCentres[stage]);
            const auto weight = d > stageWidth ? 0.0f : FastMath::cosOfQuarterTurn (d / stageWidth * halfPi);
            sampleWeights[stage][i] = weight;
            sum += weight;
        }

        sampleWeightSums[i] = sum;
        overdriveAmounts[i] = std::min (1.0f, 2.0f * m);
        distortionAmounts[i] = juce::jlimit (0.0f, 1.0f, 2.0f * (m - 0.25f));
        bitcrushAmounts[i] = std::max (0.0f, 2.0f * (m - 0.5f));
        ringModAmounts[i] = std::max (0.0f, 4.0f * (m - 0.75f));
    }

    settingsApplied = false;
    overdrive.setAmounts (overdriveAmounts.data(), numSamples);
    distortion.setAmounts (distortionAmounts.data(), numSamples);
    bitcrush.setAmounts (bitcrushAmounts.data(), numSamples);
    ringMod.setAmounts (ringModAmounts.data(), numSamples);
}

void DistortionEngine::process (juce::AudioBuffer<float>& buffer)
{
    const auto numChannelsToProcess = std::min (buffer.getNumChannels(), numChannels);
    const auto numSamples = buffer.getNumSamples();
    auto* const* samples = buffer.getArrayOfWritePointers();

    for (int start = 0; start < numSamples; start += StageBlock::maxLength)
    {
        const auto length = std::min (StageBlock::maxLength, numSamples - start);
        prepareRun (start == 0, length);

        for (int first = 0; first < numChannelsToProcess; first += 2)
        {
            const auto count = std::min (2, numChannelsToProcess - first);
            float* channels[2] {};

            for (int c = 0; c < count; ++c)
                channels[c] = samples[first + c] + start;

            float* outputs[4][2];

            for (size_t stage = 0; stage < 4; ++stage)
                for (size_t c = 0; c < 2; ++c)
                    outputs[stage][c] = stageOutputs[stage][c].data();

            overdrive.process (channels, outputs[0], first, count, length, vectorPath);
            distortion.process (channels, outputs[1], first, count, length, vectorPath);
            bitcrush.process (channels, outputs[2], first, count, length, vectorPath);
            ringMod.process (channels, outputs[3], first, count, length, vectorPath);

            mix (channels, count, length);
        }
    }

    recoverFromNonFiniteState (numChannelsToProcess);
}

void DistortionEngine::mix (float* const* channels, int numChannelsInGroup, int numSamples)
{
    const auto n = (size_t) numSamples;
    const auto* __restrict w0 = sampleWeights[0].data();
    const auto* __restrict w1 = sampleWeights[1].data();
    const auto* __restrict w2 = sampleWeights[2].data();
    const auto* __restrict w3 = sampleWeights[3].data();
    const auto* __restrict sums = sampleWeightSums.data();

    for (size_t c = 0; c < (size_t) numChannelsInGroup; ++c)
    {
        const auto* __restrict a = stageOutputs[0][c].data();
        const auto* __restrict b = stageOutputs[1][c].data();
        const auto* __restrict d = stageOutputs[2][c].data();
        const auto* __restrict e = stageOutputs[3][c].data();
        auto* __restrict out = channels[c];

        if (runVaries)
        {
            for (size_t i = 0; i < n; ++i)
            {
                const auto y = w0[i] * a[i] + w1[i] * b[i] + w2[i] * d[i] + w3[i] * e[i];
                out[i] = sums[i] > 0.0f ? y / sums[i] : y;
            }
        }
        else
        {
            const auto v0 = weights[0], v1 = weights[1], v2 = weights[2], v3 = weights[3];
            const auto sum = weightSum;

            if (sum > 0.0f)
                for (size_t i = 0; i < n; ++i)
                    out[i] = (v0 * a[i] + v1 * b[i] + v2 * d[i] + v3 * e[i]) / sum;
            else
                for (size_t i = 0; i < n; ++i)
                    out[i] = v0 * a[i] + v1 * b[i] + v2 * d[i] + v3 * e[i];
        }
    }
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
