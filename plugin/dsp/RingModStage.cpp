#include "RingModStage.h"

#include <algorithm>

#include "FastMath.h"

void RingModStage::applySampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
}

void RingModStage::applyAmount (float newAmount)
{
    frequency = newAmount * 250.0f + 50.0f;
}

void RingModStage::applyAmounts (const float* newAmounts, int numSamples)
{
    for (size_t i = 0; i < (size_t) numSamples; ++i)
        increments[i] = (double) (newAmounts[i] * 250.0f + 50.0f) / sampleRate;
}

// The phases for the channels together (the sine uses the phase before the advance), then
// the carrier times the input over the run.
template <size_t numLanes>
void RingModStage::processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples)
{
    const auto n = (size_t) numSamples;

    // Channels prepared and reset together share their carrier: one phase and one sine.
    if (numLanes == 2 && channels[(size_t) firstChannel].phase == channels[(size_t) firstChannel + 1].phase)
    {
        processLanes<1> (input, output, firstChannel, numSamples);
        channels[(size_t) firstChannel + 1].phase = channels[(size_t) firstChannel].phase;

        const auto* __restrict x = input[1];
        const auto* __restrict carrier = carrierOfFirst.data();
        auto* __restrict out = output[1];

        for (size_t i = 0; i < n; ++i)
            out[i] = carrier[i] * x[i];

        return;
    }

    double current[numLanes];

    for (size_t c = 0; c < (size_t) numLanes; ++c)
        current[c] = channels[(size_t) firstChannel + c].phase;

    if (settingsVary)
    {
        for (size_t i = 0; i < n; ++i)
        {
            for (size_t c = 0; c < (size_t) numLanes; ++c)
            {
                phases[c][i] = current[c];
                const auto advanced = current[c] + increments[i];
                current[c] = advanced >= 1.0 ? advanced - 1.0 : advanced;
            }
        }
    }
    else
    {
        // A steady frequency: each sample's phase straight from the run's first, with its
        // whole cycles taken off, so that no sample waits on the one before. It differs
        // from the phase added up sample by sample only in the last bits of a double.
        const auto increment = (double) frequency / sampleRate;

        for (size_t c = 0; c < (size_t) numLanes; ++c)
        {
            const auto start = current[c];
            auto* __restrict at = phases[c].data();

            for (size_t i = 0; i < n; ++i)
            {
                const auto advanced = start + (double) (int) i * increment;
                at[i] = advanced - (double) (int) advanced;
            }

            const auto end = start + (double) (int) n * increment;
            current[c] = end - (double) (int) end;
        }
    }

    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        channels[(size_t) firstChannel + c].phase = current[c];

        const auto* __restrict x = input[c];
        const auto* __restrict at = phases[c].data();
        auto* __restrict out = output[c];

        auto* __restrict carrier = carrierOfFirst.data();

        for (size_t i = 0; i < n; ++i)
        {
            const auto sine = FastMath::sinOfCycles (at[i]);
            carrier[i] = sine;
            out[i] = sine * x[i];
        }
    }
}

template class StageBase<RingModStage>;
