/*
 * Drives a one-channel bitcrush stage sample by sample and checks its hold length, bit count,
 * levels and quantised output against worked numbers. The amount sets both the hold and the bits,
 * and prepare recomputes the hold for the rate, so both orders of the two calls are checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/BitcrushStage.h"

namespace
{
TEST (BitcrushStage, HoldsEveryHoldSamplesAfterAReset)
{
    BitcrushStage stage;
    stage.prepare (44100.0, 1);
    stage.setAmount (0.1f); // trunc (3.1) + 1 = 4 samples, 15 bits
    ASSERT_EQ (stage.getHoldSamples(), 4);
    ASSERT_EQ (stage.getBits(), 15);

    // Values on the 15-bit grid, so only the hold shows.
    const std::vector<float> input { 0.25f, 0.5f, 0.75f, -0.125f, 0.3f, 0.6f, 0.9f, 0.0625f, 0.1f };
    // With a hold of 4, indices 3 and 7 are the ones taken. Each is held for the following
    // samples, and the first three outputs keep the zero held from the reset.
    const std::vector<float> expected { 0.0f, 0.0f, 0.0f, -0.125f, -0.125f, -0.125f, -0.125f, 0.0625f, 0.0625f };

    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_EQ (stage.process (input[i], 0), expected[i]) << i;
}

TEST (BitcrushStage, RoundsToTheGridWithHalvesAwayFromZero)
{
    constexpr float step16 = 1.0f / 65536.0f;
    constexpr float step4 = 1.0f / 16.0f;

    const struct
    {
        float amount, input, expected;
    } cases[] {
        { 0.0f, 0.5f * step16, step16 },   { 0.0f, -0.5f * step16, -step16 }, { 0.0f, 0.49f * step16, 0.0f },
        { 0.0f, 1.5f * step16, 2.0f * step16 }, { 0.0f, 0.3f, 19661.0f * step16 }, { 1.0f, 0.03125f, step4 },
        { 1.0f, -0.03125f, -step4 },       { 1.0f, 0.7f, 11.0f * step4 },
    };

    // Worked cases: at amount 0 there are 65536 steps per unit, so 0.3 gives 0.3 × 65536 =
    // 19660.8, which rounds to 19661 steps. At amount 1 there are 16 steps, and 0.7 × 16 = 11.2
    // gives 11.
    for (const auto& c : cases)
    {
        BitcrushStage stage;
        stage.prepare (44100.0, 1);
        stage.setAmount (c.amount);

        // Feed the value until a hold of any length has taken it.
        float output = 0.0f;

        for (int i = 0; i < stage.getHoldSamples(); ++i)
            output = stage.process (c.input, 0);

        EXPECT_EQ (output, c.expected) << "amount " << c.amount << " input " << c.input;
    }
}

TEST (BitcrushStage, AShrunkenHoldTakesTheNextSample)
{
    BitcrushStage stage;
    stage.prepare (44100.0, 1);
    stage.setAmount (1.0f); // hold 32

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (stage.process (0.5f, 0), 0.0f);

    stage.setAmount (0.1f); // hold 4, below the count of 10
    EXPECT_EQ (stage.process (0.5f, 0), 0.5f);
}

TEST (BitcrushStage, PrepareRecomputesTheHoldForTheNewRate)
{
    BitcrushStage stage;
    stage.setAmount (1.0f);
    EXPECT_EQ (stage.getHoldSamples(), 32);

    stage.prepare (48000.0, 2);
    // At 48 kHz the same amount gives a hold of 34 instead of 32, while the bits and levels stay
    // at 4 and 16.
    EXPECT_EQ (stage.getHoldSamples(), 34);
    EXPECT_EQ (stage.getBits(), 4);
    EXPECT_EQ (stage.getLevels(), 16.0f);
}
} // namespace
