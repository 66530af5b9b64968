/*
 * Checks RingModStage. setAmount maps 0 to 1 linearly onto a carrier of 50 to 300 Hz, and process
 * multiplies its input by a sine of that frequency whose phase starts at zero and advances once
 * per sample. reset returns the phase to zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/RingModStage.h"

namespace
{
constexpr double twoPi = 6.283185307179586;

TEST (RingModStage, CarrierFrequencyFollowsTheAmount)
{
    const std::pair<float, float> cases[] { { 0.0f, 50.0f }, { 0.5f, 175.0f }, { 1.0f, 300.0f } };

    for (const auto& [amount, frequency] : cases)
    {
        RingModStage stage;
        stage.setAmount (amount);
        EXPECT_EQ (stage.getFrequency(), frequency);
    }
}

// The sine uses the phase before the advance, so the first sample is 0 whatever the input.
TEST (RingModStage, MultipliesWithASineThatStartsAtZero)
{
    const struct
    {
        double rate;
        float amount, frequency;
    } cases[] { { 44100.0, 0.0f, 50.0f }, { 48000.0, 1.0f, 300.0f }, { 48000.0, 0.5f, 175.0f } };

    for (const auto& c : cases)
    {
        RingModStage stage;
        stage.prepare (c.rate, 2);
        stage.setAmount (c.amount);

        for (int i = 0; i < 1000; ++i)
        {
            // Sample i sees the phase 2 pi f i / rate, so sample 0 is sin 0 = 0 times 0.8,
            // whatever the input.
            const auto expected = (float) std::sin (twoPi * c.frequency * i / c.rate) * 0.8f;
            ASSERT_NEAR (stage.process (0.8f, 1), expected, 1.0e-6f) << "rate " << c.rate << " sample " << i;
        }
    }
}

TEST (RingModStage, PhaseReturnsToZeroAfterOnePeriod)
{
    RingModStage stage;
    stage.prepare (44100.0, 1);
    stage.setAmount (0.0f);

    // At 44100 Hz a 50 Hz carrier repeats every 44100 / 50 = 882 samples, so after 882 calls the
    // phase is one whole turn and the next output is near 0.
    for (int i = 0; i < 882; ++i)
        stage.process (1.0f, 0);

    EXPECT_NEAR (stage.process (1.0f, 0), 0.0f, 1.0e-9f);

    // After reset the phase is exactly zero, so the output is exactly 0 rather than merely near
    // it.
    stage.reset();
    EXPECT_EQ (stage.process (1.0f, 0), 0.0f);
}
} // namespace
