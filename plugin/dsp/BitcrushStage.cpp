#include "BitcrushStage.h"

#include <algorithm>
#include <cstring>

#include "FastMath.h"

namespace
{
// 2 to the power of n, exactly, for n within -126 ... 127.
inline float powerOfTwo (int n)
{
    const auto bits = (std::uint32_t) (n + 127) << 23;
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}
} // namespace

void BitcrushStage::applySampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
    rateRatio = (float) (sampleRate / 44100.0);
    setAmount (amount);
}

bool BitcrushStage::hasFiniteState (int channel) const
{
    return std::isfinite (channels[(size_t) channel].held);
}

void BitcrushStage::applyAmount (float newAmount)
{
    amount = newAmount;
    holdSamples = (int) (rateRatio * 31.0f * amount) + 1;
    bits = std::max (2, 16 - (int) (amount * 12.0f));
    // Exactly 2 to the power of bits; the shift covers every amount from 0 up.
    levels = bits <= 30 ? (float) (1 << bits) : std::ldexp (1.0f, bits);
}

void BitcrushStage::applyAmounts (const float* newAmounts, int numSamples)
{
    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        const auto a = newAmounts[i];
        settings.holdSamples[i] = (int) (rateRatio * 31.0f * a) + 1;
        // The amounts the engine passes are never below 0, so bits stays within 2 ... 16.
        const auto newBits = std::max (2, 16 - (int) (a * 12.0f));
        settings.levels[i] = powerOfTwo (newBits);
        settings.stepSize[i] = powerOfTwo (-newBits);
    }
}

void BitcrushStage::quantise (const float* __restrict held, float* __restrict output, const float* __restrict levels,
                              const float* __restrict stepSize, size_t numSamples)
{
    for (size_t i = 0; i < numSamples; ++i)
        output[i] = FastMath::roundHalfAway (held[i] * levels[i]) * stepSize[i];
}

void BitcrushStage::holdSteadily (const float* input, float* output, size_t numSamples, float& held, int& counter) const
{
    // Every sample a take: the input as it is.
    if (holdSamples <= 1)
    {
        std::copy (input, input + numSamples, output);
        held = input[numSamples - 1];
        counter = 0;
        return;
    }

    for (size_t i = 0;;)
    {
        // The samples before the next take keep the held value; a count that has reached
        // or passed the hold takes a value at once.
        const auto untilTake = (size_t) std::max (0, holdSamples - 1 - counter);
        const auto end = std::min (numSamples, i + untilTake);
        std::fill (output + i, output + end, held);
        counter += (int) (end - i);
        i = end;

        if (i == numSamples)
            return;

        held = input[i];
        output[i] = held;
        counter = 0;

        if (++i == numSamples)
            return;
    }
}

// The sample-and-hold for the channels together, then the quantiser over the run.
template <size_t numLanes>
void BitcrushStage::processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples)
{
    const auto n = (size_t) numSamples;
    const auto& s = settings;
    float held[numLanes];
    int counter[numLanes];

    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        held[c] = channels[(size_t) firstChannel + c].held;
        counter[c] = channels[(size_t) firstChannel + c].counter;
    }

    if (settingsVary)
    {
        for (size_t i = 0; i < n; ++i)
        {
            for (size_t c = 0; c < (size_t) numLanes; ++c)
            {
                // Reached or passed: a hold that shrank below the count takes a value at once.
                const auto count = counter[c] + 1;
                const auto take = count >= s.holdSamples[i];
                counter[c] = take ? 0 : count;
                held[c] = take ? input[c][i] : held[c];
                heldRun[c][i] = held[c];
            }
        }
    }
    else
    {
        // One hold for the whole run: the held value repeats up to each take.
        for (size_t c = 0; c < (size_t) numLanes; ++c)
            holdSteadily (input[c], heldRun[c].data(), n, held[c], counter[c]);
    }

    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        channels[(size_t) firstChannel + c] = { held[c], counter[c] };

        if (settingsVary)
        {
            quantise (heldRun[c].data(), output[c], s.levels.data(), s.stepSize.data(), n);
        }
        else
        {
            // levels is a power of two, so multiplying by its reciprocal is dividing by it exactly.
            const auto steadyLevels = levels;
            const auto steadyStep = 1.0f / levels;
            const auto* __restrict in = heldRun[c].data();
            auto* __restrict out = output[c];

            for (size_t i = 0; i < n; ++i)
                out[i] = FastMath::roundHalfAway (in[i] * steadyLevels) * steadyStep;
        }
    }
}

template class StageBase<BitcrushStage>;
