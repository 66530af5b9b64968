/*
 * Tests OverdriveStage, a per-channel sample processor that prepare sets up with a sample rate and
 * channel count and that setAmount drives. A parametrised test checks the filter and envelope
 * coefficients and the gain against a table at 44.1 and 48 kHz. The other tests check that prepare
 * leaves the amount-derived low pass alone, that the static shape curve is odd and bounded, that
 * amount zero passes samples through unchanged, that a steady input settles to a dry share, and
 * that reset and separate channels keep their state apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/OverdriveStage.h"

namespace
{
// Expected getter values after prepare at sampleRate; the two low-pass values are taken after
// setAmount 0 and setAmount 1.
struct OverdriveCoefficients
{
    double sampleRate;
    float presenceLow, presenceHigh, oversample, attack, release, lowPassAtZero, lowPassAtOne;
};

class OverdriveCoefficientTest : public testing::TestWithParam<OverdriveCoefficients> {};

TEST_P (OverdriveCoefficientTest, MatchTheTableAtCommonRates)
{
    const auto& expected = GetParam();
    OverdriveStage stage;
    stage.prepare (expected.sampleRate, 2);

    EXPECT_FLOAT_EQ (stage.getPresenceLowCoefficient(), expected.presenceLow);
    EXPECT_FLOAT_EQ (stage.getPresenceHighCoefficient(), expected.presenceHigh);
    // The oversample coefficient is the same at both rates.
    EXPECT_FLOAT_EQ (stage.getOversampleCoefficient(), expected.oversample);
    EXPECT_FLOAT_EQ (stage.getAttackCoefficient(), expected.attack);
    EXPECT_FLOAT_EQ (stage.getReleaseCoefficient(), expected.release);

    stage.setAmount (0.0f);
    // Gain is 1 at amount 0 and 9 at amount 1.
    EXPECT_FLOAT_EQ (stage.getGain(), 1.0f);
    EXPECT_FLOAT_EQ (stage.getLowPassCoefficient(), expected.lowPassAtZero);

    stage.setAmount (1.0f);
    EXPECT_FLOAT_EQ (stage.getGain(), 9.0f);
    EXPECT_FLOAT_EQ (stage.getLowPassCoefficient(), expected.lowPassAtOne);
}

INSTANTIATE_TEST_SUITE_P (CommonRates, OverdriveCoefficientTest,
                          testing::Values (OverdriveCoefficients { 44100.0, 0.93124032f, 0.75205058f, 0.28460953f, 0.97757941f,
                                                                   0.99954659f, 0.18091819f, 0.65218461f },
                                           OverdriveCoefficients { 48000.0, 0.93664604f, 0.76966542f, 0.28460953f, 0.97938216f,
                                                                   0.99958342f, 0.20787957f, 0.67523187f }));

TEST (OverdriveStage, PrepareLeavesTheLowPassToTheAmount)
{
    OverdriveStage stage;
    stage.setAmount (1.0f);
    const auto before = stage.getLowPassCoefficient();

    stage.prepare (48000.0, 1);

    // The coefficient set by setAmount survives prepare bit for bit, so prepare does not recompute
    // it; the table test calls setAmount after prepare, which is why its low-pass values differ by
    // rate.
    EXPECT_EQ (stage.getLowPassCoefficient(), before);
}

TEST (OverdriveStage, ShapeIsAnOddBoundedCurve)
{
    const std::pair<float, float> cases[] { { 0.1f, 0.0915347f }, { 0.5f, 0.3567474f }, { 1.0f, 0.5189548f },
                                            { 2.0f, 0.6443282f }, { 10.0f, 0.7664172f }, { 1.0e30f, 0.7982247f } };

    // Zero maps to exactly zero, and negating the input negates the output exactly.
    EXPECT_EQ (OverdriveStage::shape (0.0f), 0.0f);

    for (const auto& [v, expected] : cases)
    {
        // Outputs rise with the input but level off below 0.8: an input of 10 gives about 0.766,
        // and 1e30 gives about 0.798.
        EXPECT_NEAR (OverdriveStage::shape (v), expected, 1.0e-6f) << v;
        EXPECT_EQ (OverdriveStage::shape (-v), -OverdriveStage::shape (v)) << v;
    }
}

TEST (OverdriveStage, IsTransparentAtAmountZero)
{
    OverdriveStage stage;
    stage.prepare (44100.0, 2);
    stage.setAmount (0.0f);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> distribution (-1.5f, 1.5f);

    for (int i = 0; i < 4000; ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto x = distribution (random);
            // Exact equality over 4000 samples per channel, including values beyond ±1, shows that
            // amount zero passes the input through untouched.
            ASSERT_EQ (stage.process (x, channel), x) << "sample " << i << " channel " << channel;
        }
    }
}

// A steady level leaves only the dry share (1 - 10 a) once the DC blocker has followed it.
TEST (OverdriveStage, ConstantInputSettlesToTheDryShare)
{
    // By the rule above, amount 0.05 gives 1 - 0.5 = 0.5; at 0.1 the share is 0, and at 0.5 and 1
    // it stays 0 rather than going negative.
    const std::pair<float, float> cases[] { { 0.05f, 0.5f }, { 0.1f, 0.0f }, { 0.5f, 0.0f }, { 1.0f, 0.0f } };

    for (const auto& [amount, dryShare] : cases)
    {
        for (const auto level : { 0.4f, -0.9f })
        {
            OverdriveStage stage;
            stage.prepare (48000.0, 1);
            stage.setAmount (amount);

            float output = 0.0f;

            // 20000 samples, about 0.42 s at 48 kHz, give the DC blocker time to settle; both
            // signs of input are tried.
            for (int i = 0; i < 20000; ++i)
                output = stage.process (level, 0);

            EXPECT_NEAR (output, dryShare * level, 1.0e-5f) << "amount " << amount << " level " << level;
        }
    }
}

TEST (OverdriveStage, ResetClearsTheStateAndChannelsStayApart)
{
    OverdriveStage stage;
    stage.prepare (44100.0, 2);
    stage.setAmount (0.8f);

    std::vector<float> first;

    for (int i = 0; i < 300; ++i)
        first.push_back (stage.process (std::sin ((float) i * 0.05f), 0));

    // After reset, the same sine on channel 0 must reproduce the first run exactly while channel 1
    // is fed 0.7 in between; this shows that reset clears channel 0 fully and that channel 1 keeps
    // its own state.
    stage.reset();

    for (int i = 0; i < 300; ++i)
    {
        stage.process (0.7f, 1); // another channel's signal must not leak into channel 0
        ASSERT_EQ (stage.process (std::sin ((float) i * 0.05f), 0), first[(size_t) i]) << i;
    }
}
} // namespace
