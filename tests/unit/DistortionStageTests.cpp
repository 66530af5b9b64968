/*
 * Checks DistortionStage against hand-worked values: the low-pass coefficient it derives at two
 * sample rates, the two knees of its clipper, and how gain, clip, low pass and output scale
 * combine in process. Each case builds a fresh stage, so no filter state carries from one case to
 * the next.
 */
#include <gtest/gtest.h>

#include "dsp/DistortionStage.h"

namespace
{
TEST (DistortionStage, LowPassCornerAtCommonRates)
{
    const std::pair<double, float> cases[] { { 44100.0, 0.2996602f }, { 48000.0, 0.2790959f } };

    for (const auto& [rate, expected] : cases)
    {
        DistortionStage stage;
        stage.prepare (rate, 1);
        EXPECT_NEAR (stage.getLowPassCoefficient(), expected, 1.0e-7f) << rate;
    }
}

struct ClipCase
{
    float amount, input, expected;
};

// Beyond either knee the slope is 0.1; the lower knee lies at 0.9 times the upper one.
TEST (DistortionStage, ClipperHasAsymmetricKnees)
{
    // Read from the cases, the upper knee falls from 0.8 at amount 0 through 0.5 to 0.2 at amount
    // 1. At amount 0, 0.9 lies 0.1 past 0.8 and gives 0.81, and -0.8 lies 0.08 past -0.72 and
    // gives -0.728.
    const ClipCase cases[] {
        { 0.0f, 0.8f, 0.8f },     { 0.0f, 0.9f, 0.81f },    { 0.0f, -0.72f, -0.72f }, { 0.0f, -0.8f, -0.728f },
        { 0.0f, -0.75f, -0.723f }, { 0.0f, 0.5f, 0.5f },    { 0.5f, 0.6f, 0.51f },    { 0.5f, -0.55f, -0.46f },
        { 1.0f, 0.2f, 0.2f },     { 1.0f, 32.0f, 3.38f },   { 1.0f, -0.18f, -0.18f }, { 1.0f, -1.0f, -0.262f },
        { 1.0f, -32.0f, -3.362f },
    };

    for (const auto& c : cases)
    {
        DistortionStage stage;
        stage.setAmount (c.amount);
        EXPECT_NEAR (stage.clip (c.input), c.expected, 2.0e-6f) << "amount " << c.amount << " input " << c.input;
    }
}

TEST (DistortionStage, WithinTheKneesOnlyTheLowPassActs)
{
    DistortionStage stage;
    stage.prepare (44100.0, 1);
    stage.setAmount (0.0f);

    const auto c = stage.getLowPassCoefficient();
    const float inputs[] { 0.79f, -0.71f, 0.0f, 0.3f, -0.5f, 0.8f, -0.72f, 0.1f };
    float expected = 0.0f;

    for (const auto x : inputs)
    {
        // One-pole step from zero. Every input lies on or inside the knees at 0.8 and -0.72, and
        // gain and scale are both 1 at amount 0.
        expected = expected + (x - expected) * c;
        EXPECT_NEAR (stage.process (x, 0), expected, 1.0e-6f) << x;
    }
}

TEST (DistortionStage, FullAmountDrivesOneToTheKneeAndScalesByAThird)
{
    DistortionStage stage;
    stage.prepare (44100.0, 1);
    stage.setAmount (1.0f);

    EXPECT_FLOAT_EQ (stage.getGain(), 32.0f);
    EXPECT_FLOAT_EQ (stage.getThreshold(), 0.2f);
    // The input 1 is driven to 32 and clipped to 0.2 + 0.1 * 31.8 = 3.38. It is then given one
    // low-pass step from zero (times the 44.1 kHz coefficient) and divided by three.
    EXPECT_NEAR (stage.process (1.0f, 0), 3.38f * 0.2996602f / 3.0f, 1.0e-6f);
}

// A small steady input stays inside the knees, so it settles at gain times scale.
TEST (DistortionStage, SteadyOutputIsScaledByTheAmount)
{
    // Each ratio is gain over divisor: the gain rises from 1 by 31 per unit of amount, and the
    // divisor rises from 1 by 2, so 0.25 gives 8.75 / 1.5.
    const std::pair<float, float> cases[] { { 0.0f, 1.0f }, { 0.25f, 8.75f / 1.5f }, { 0.5f, 16.5f / 2.0f },
                                            { 0.75f, 24.25f / 2.5f }, { 1.0f, 32.0f / 3.0f } };

    for (const auto& [amount, expectedRatio] : cases)
    {
        DistortionStage stage;
        stage.prepare (48000.0, 1);
        stage.setAmount (amount);

        float output = 0.0f;

        // 400 samples let the one-pole filter settle far inside the 1e-3 tolerance.
        for (int i = 0; i < 400; ++i)
            output = stage.process (0.001f, 0);

        EXPECT_NEAR (output / 0.001f, expectedRatio, 1.0e-3f) << amount;
    }
}
} // namespace
