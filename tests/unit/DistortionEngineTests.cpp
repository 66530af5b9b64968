/*
 * Tests the distortion engine against fixed numbers and against the reference model. The knob is
 * smoothed by a drive ramp, and the ramped value crossfades four stage weights and sets the
 * overdrive, distortion, bitcrush and ring-modulator settings. Helpers run a whole buffer through
 * the engine in host-sized blocks that write back in place, and compare channels either bit for
 * bit or within the reference tolerance. The tests cover transparency at zero, the ramp's length
 * and landing, reset, channel counts, use before prepare, and recovery from NaN or infinite input.
 */
#include <gtest/gtest.h>

#include "EngineReference.h"
#include "TestSignals.h"
#include "dsp/DistortionEngine.h"

namespace
{
// Runs the engine block by block over the signal, in place, as a host would.
void processInBlocks (DistortionEngine& engine, juce::AudioBuffer<float>& signal, int blockSize)
{
    // Denormals are flushed here and in the reference run below, so both sides treat tiny decaying
    // tails alike and bit-exact comparisons can hold.
    const juce::ScopedNoDenormals noDenormals;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
        // This buffer refers into the signal's own channel memory at the offset, so processing it
        // writes the result straight back; the last block may be shorter than blockSize.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        engine.process (block);
    }
}

void processSamples (DistortionEngine& engine, int numSamples, int numChannels = 1)
{
    // Silent input of the given length, used only to advance the drive ramp and the settings that
    // follow it.
    juce::AudioBuffer<float> block (numChannels, numSamples);
    block.clear();
    engine.process (block);
}

// Bit for bit, from startSample on.
void expectSameChannel (const juce::AudioBuffer<float>& actual, int actualChannel,
                        const juce::AudioBuffer<float>& expected, int expectedChannel, int startSample = 0)
{
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

    EXPECT_EQ (TestSignals::firstDifference (actual.getReadPointer (actualChannel, startSample),
                                             expected.getReadPointer (expectedChannel, startSample),
                                             actual.getNumSamples() - startSample),
               "")
        << "from sample " << startSample;
}

TEST (DistortionEngine, IsTransparentAtKnobZero)
{
    DistortionEngine engine;
    engine.prepare (44100.0, 2);
    engine.setDrive (0.0f);

    const auto input = TestSignals::makeDrums (2, 6000, 44100.0);
    auto output = input;
    processInBlocks (engine, output, 512);

    // Each sample may differ by 2.5e-7 of its own size, about two float rounding steps. Knob 0 is
    // therefore transparent up to rounding rather than bit for bit, and a zero input sample must
    // come out exactly zero.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i),
                         2.5e-7f * std::abs (input.getSample (channel, i)))
                << "channel " << channel << " sample " << i;
}

TEST (DistortionEngine, StageWeightsCrossFade)
{
    const struct
    {
        float knob;
        std::array<float, 4> weights;
    } cases[] {
        { 0.0f, { 0.8467f, 0.0f, 0.0f, 0.0f } },      { 0.125f, { 1.0f, 0.4339f, 0.0f, 0.0f } },
        { 0.25f, { 0.8467f, 0.8467f, 0.0f, 0.0f } },  { 0.375f, { 0.4339f, 1.0f, 0.4339f, 0.0f } },
        { 0.5f, { 0.0f, 0.8467f, 0.8467f, 0.0f } },   { 0.75f, { 0.0f, 0.0f, 0.8467f, 0.8467f } },
        { 1.0f, { 0.0f, 0.0f, 0.0f, 0.8467f } },
    };

    // The table fits a cosine that falls to 0 at 0.35 from centres at 0.125, 0.375, 0.625 and
    // 0.875. For example, knob 0 lies 0.125 from the first centre, and cos(π/2 × 0.125 / 0.35) ≈
    // 0.8467.
    for (const auto& c : cases)
    {
        DistortionEngine engine;
        engine.updateStages (c.knob);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (engine.getWeights()[i], c.weights[i], 1.0e-4f) << "knob " << c.knob << " stage " << i;
    }

    // At exactly the width the cosine is not quite 0.
    EXPECT_NEAR (DistortionEngine::stageWeight (0.475f, 0.125f, 0.35f), 0.0f, 1.0e-6f);
    // Just past the width, the weight is exactly 0 rather than merely small.
    EXPECT_EQ (DistortionEngine::stageWeight (0.48f, 0.125f, 0.35f), 0.0f);
}

// One row per knob position: the stage amounts, the distortion gain and upper knee, the bitcrush
// hold at 44.1 and 48 kHz, the bits, the levels (2 to the power of the bits) and the
// ring-modulator carrier in Hz.
struct SettingsCase
{
    float knob, overdriveAmount, distortionAmount, distortionGain, upperKnee, bitcrushAmount;
    int hold44, hold48, bits;
    float levels, carrier;
};

TEST (DistortionEngine, KnobSetsEveryStage)
{
    // The rows are linear pieces. Gain is 1 + 31 × distortion amount (0.25 gives 8.75), the knee
    // falls from 0.8 to 0.2, the bits are 16 − 12 × bitcrush amount, and the carrier rises from 50
    // to 300 Hz over the last quarter (0.875 gives 175).
    const SettingsCase cases[] {
        { 0.0f, 0.0f, 0.0f, 1.0f, 0.8f, 0.0f, 1, 1, 16, 65536.0f, 50.0f },
        { 0.125f, 0.25f, 0.0f, 1.0f, 0.8f, 0.0f, 1, 1, 16, 65536.0f, 50.0f },
        { 0.25f, 0.5f, 0.0f, 1.0f, 0.8f, 0.0f, 1, 1, 16, 65536.0f, 50.0f },
        { 0.375f, 0.75f, 0.25f, 8.75f, 0.65f, 0.0f, 1, 1, 16, 65536.0f, 50.0f },
        { 0.5f, 1.0f, 0.5f, 16.5f, 0.5f, 0.0f, 1, 1, 16, 65536.0f, 50.0f },
        { 0.625f, 1.0f, 0.75f, 24.25f, 0.35f, 0.25f, 8, 9, 13, 8192.0f, 50.0f },
        { 0.75f, 1.0f, 1.0f, 32.0f, 0.2f, 0.5f, 16, 17, 10, 1024.0f, 50.0f },
        { 0.875f, 1.0f, 1.0f, 32.0f, 0.2f, 0.75f, 24, 26, 7, 128.0f, 175.0f },
        { 1.0f, 1.0f, 1.0f, 32.0f, 0.2f, 1.0f, 32, 34, 4, 16.0f, 300.0f },
    };

    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            DistortionEngine engine;
            engine.prepare (rate, 2);
            engine.updateStages (c.knob);

            SCOPED_TRACE (testing::Message() << "rate " << rate << " knob " << c.knob);
            EXPECT_FLOAT_EQ (engine.getOverdrive().getAmount(), c.overdriveAmount);
            EXPECT_FLOAT_EQ (engine.getDistortion().getAmount(), c.distortionAmount);
            EXPECT_FLOAT_EQ (engine.getDistortion().getGain(), c.distortionGain);
            EXPECT_FLOAT_EQ (engine.getDistortion().getThreshold(), c.upperKnee);
            EXPECT_FLOAT_EQ (engine.getBitcrush().getAmount(), c.bitcrushAmount);
            EXPECT_EQ (engine.getBitcrush().getHoldSamples(), rate == 44100.0 ? c.hold44 : c.hold48);
            EXPECT_EQ (engine.getBitcrush().getBits(), c.bits);
            EXPECT_EQ (engine.getBitcrush().getLevels(), c.levels);
            EXPECT_FLOAT_EQ (engine.getRingMod().getFrequency(), c.carrier);
        }
    }
}

// Parameters are the sample rate and the ramp length in samples, 50 ms at that rate: 0.05 × 44100
// = 2205 and 0.05 × 48000 = 2400.
class DriveRampTest : public testing::TestWithParam<std::pair<double, int>> {};

// Rises with the knob over the whole range, as each stage's setting takes over.
float settingsProgress (const DistortionEngine& engine)
{
    // Each term runs from 0 to 1 over its part of the knob, with the carrier rescaled from 50–300
    // Hz, so the sum runs from 0 to 4.
    return engine.getOverdrive().getAmount() + engine.getDistortion().getAmount() + engine.getBitcrush().getAmount()
         + (engine.getRingMod().getFrequency() - 50.0f) / 250.0f;
}

TEST_P (DriveRampTest, RampsOverFiftyMilliseconds)
{
    const auto [rate, rampLength] = GetParam();
    DistortionEngine engine;
    engine.prepare (rate, 1);
    engine.setDrive (1.0f);

    // The settings follow the ramp a block at a time, rising steadily.
    float previous = 0.0f;

    // Stops two samples short of the ramp's end, so it is still smoothing afterwards. Each block
    // of at most 100 samples must raise the progress, by less than 0.5, so no block lets the
    // settings jump far.
    for (int done = 0; done < rampLength - 2;)
    {
        const auto length = std::min (100, rampLength - 2 - done);
        processSamples (engine, length);
        done += length;

        const auto progress = settingsProgress (engine);
        EXPECT_GT (progress, previous) << done;
        EXPECT_LT (progress - previous, 0.5f) << done;
        previous = progress;
    }

    EXPECT_TRUE (engine.getDrive().isSmoothing());

    // The ramp lands on the second sample of this block, which keeps the settings of the
    // sample before; the next block starts with the exact target.
    processSamples (engine, 2);
    EXPECT_FALSE (engine.getDrive().isSmoothing());
    EXPECT_EQ (engine.getDrive().getCurrentValue(), 1.0f);
    EXPECT_LT (engine.getRingMod().getFrequency(), 300.0f);
    EXPECT_GT (engine.getRingMod().getFrequency(), 299.0f);

    processSamples (engine, 1);
    EXPECT_EQ (engine.getRingMod().getFrequency(), 300.0f);
}

INSTANTIATE_TEST_SUITE_P (CommonRates, DriveRampTest,
                          testing::Values (std::make_pair (44100.0, 2205), std::make_pair (48000.0, 2400)));

TEST (DistortionEngine, SameTargetKeepsTheRampAndANewOneRestartsIt)
{
    DistortionEngine engine;
    engine.prepare (44100.0, 1);

    engine.setDrive (1.0f);
    processSamples (engine, 1000);
    engine.setDrive (1.0f);
    // 1000 + 1204 = 2204 samples, one short of the 2205-sample ramp. If the repeated target had
    // restarted the ramp, it would still be smoothing after the next sample.
    processSamples (engine, 1204);
    EXPECT_TRUE (engine.getDrive().isSmoothing());
    processSamples (engine, 1);
    EXPECT_FALSE (engine.getDrive().isSmoothing());

    engine.setDrive (0.0f);
    processSamples (engine, 1000);
    const auto midway = engine.getDrive().getCurrentValue();
    EXPECT_GT (midway, 0.0f);
    EXPECT_LT (midway, 1.0f);

    engine.setDrive (0.5f);
    // A new target leaves the current value where it is. The ramp restarts from there and again
    // needs the full 2205 samples: 2204, then 1.
    EXPECT_EQ (engine.getDrive().getCurrentValue(), midway);
    processSamples (engine, 2204);
    EXPECT_TRUE (engine.getDrive().isSmoothing());
    processSamples (engine, 1);
    EXPECT_EQ (engine.getDrive().getCurrentValue(), 0.5f);
}

TEST (DistortionEngine, ResetDuringARampLandsAndClearsEveryState)
{
    DistortionEngine engine;
    engine.prepare (44100.0, 2);
    engine.setDrive (1.0f);

    auto warmUp = TestSignals::makeDrums (2, 500, 44100.0);
    processInBlocks (engine, warmUp, 128);
    const auto frequencyBefore = engine.getRingMod().getFrequency();

    // Reset lands the ramp on its target at once but leaves the settings from the last block in
    // place, so the carrier only reaches 300 Hz once the next block is processed.
    engine.reset();
    EXPECT_FALSE (engine.getDrive().isSmoothing());
    EXPECT_EQ (engine.getDrive().getCurrentValue(), 1.0f);
    EXPECT_EQ (engine.getRingMod().getFrequency(), frequencyBefore);

    // From here it must sound exactly like a fresh engine set to the knob's end.
    DistortionEngine fresh;
    // Drive set before prepare starts the engine at the target with no ramp, so both engines play
    // the knob's end from their first sample.
    fresh.setDrive (1.0f);
    fresh.prepare (44100.0, 2);

    const auto input = TestSignals::makeDrums (2, 3000, 44100.0);
    auto afterReset = input;
    auto fromFresh = input;
    processInBlocks (engine, afterReset, 256);
    processInBlocks (fresh, fromFresh, 256);

    EXPECT_EQ (engine.getRingMod().getFrequency(), 300.0f);

    for (int channel = 0; channel < 2; ++channel)
        expectSameChannel (afterReset, channel, fromFresh, channel);
}

TEST (DistortionEngine, ProcessesOnlyThePreparedChannelsEachOnItsOwn)
{
    const auto input = TestSignals::makeDrums (3, 2000, 48000.0);

    // Three engines with the same drive, each set before prepare so none ramps: a mono one, a
    // stereo one, and a mono one fed only the second input channel.
    DistortionEngine mono;
    mono.setDrive (0.6f);
    mono.prepare (48000.0, 1);

    DistortionEngine stereo;
    stereo.setDrive (0.6f);
    stereo.prepare (48000.0, 2);

    DistortionEngine secondChannelAlone;
    secondChannelAlone.setDrive (0.6f);
    secondChannelAlone.prepare (48000.0, 1);

    auto monoOutput = input;
    auto stereoOutput = input;
    auto secondChannel = juce::AudioBuffer<float> (1, input.getNumSamples());
    secondChannel.copyFrom (0, 0, input, 1, 0, input.getNumSamples());

    // 2000 = 6 × 333 + 2, so the last block is two samples long.
    processInBlocks (mono, monoOutput, 333);
    processInBlocks (stereo, stereoOutput, 333);
    processInBlocks (secondChannelAlone, secondChannel, 333);

    // Channels beyond the prepared count pass exactly as they came.
    expectSameChannel (monoOutput, 1, input, 1);
    expectSameChannel (monoOutput, 2, input, 2);
    expectSameChannel (stereoOutput, 2, input, 2);

    // Each prepared channel is processed as if it were alone.
    expectSameChannel (stereoOutput, 0, monoOutput, 0);
    expectSameChannel (stereoOutput, 1, secondChannel, 0);
    // Without this, the comparisons above would also pass if nothing had been processed at all.
    EXPECT_NE (monoOutput.getSample (0, 100), input.getSample (0, 100));

    // Fewer buffer channels than prepared: only those are processed.
    DistortionEngine stereoGivenMono;
    stereoGivenMono.setDrive (0.6f);
    stereoGivenMono.prepare (48000.0, 2);
    auto firstChannel = juce::AudioBuffer<float> (1, input.getNumSamples());
    firstChannel.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    // A two-channel engine given a one-channel buffer must match the mono engine on that channel.
    processInBlocks (stereoGivenMono, firstChannel, 333);
    expectSameChannel (firstChannel, 0, monoOutput, 0);
}

TEST (DistortionEngine, ProcessesNothingBeforePrepare)
{
    DistortionEngine engine;
    engine.setDrive (0.7f);
    EXPECT_FALSE (engine.getDrive().isSmoothing());
    EXPECT_EQ (engine.getDrive().getCurrentValue(), 0.7f);

    const auto input = TestSignals::makeDrums (2, 1000, 44100.0);
    auto output = input;
    processInBlocks (engine, output, 256);

    for (int channel = 0; channel < 2; ++channel)
        expectSameChannel (output, channel, input, channel);
}

// The engine's formulas run as if it had been reset just before recoverySample, with the
// ring modulator's carrier left running: silence up to there leaves every state at 0 but
// the carrier and the bitcrusher's count, which a reset puts back to 0. The knob is settled,
// so the block partition does not matter.
juce::AudioBuffer<float> freshFromRecovery (const juce::AudioBuffer<float>& input, float knob, int recoverySample)
{
    const juce::ScopedNoDenormals noDenormals;
    // The reference model, with drive set before prepare so it starts settled, like the engines in
    // the recovery test.
    EngineReference::Engine model;
    model.setDrive (knob);
    model.prepare (44100.0, input.getNumChannels());

    auto output = input;
    output.clear (0, recoverySample);
    // Two views into the one output buffer, split at the recovery sample; processing them in turn
    // fills both halves in place.
    juce::AudioBuffer<float> before (output.getArrayOfWritePointers(), output.getNumChannels(), 0, recoverySample);
    juce::AudioBuffer<float> after (output.getArrayOfWritePointers(), output.getNumChannels(), recoverySample,
                                    output.getNumSamples() - recoverySample);
    model.process (before);
    // Zeroing only the bitcrusher counters stands for the reset at the recovery point, while the
    // carrier keeps running.
    std::fill (model.bitcrush.counter.begin(), model.bitcrush.counter.end(), 0);
    model.process (after);
    return output;
}

// An upstream plug-in that sends one NaN or infinity must not silence the output for good:
// from the next block on, the channel sounds as if the engine had just been reset,
// except that the ring modulator's carrier runs on where it was.
TEST (DistortionEngine, RecoversFromNonFiniteInputByTheNextBlock)
{
    // The bad sample lands in the second block, at 256 + 10 or 256 + 255. From sample 512, the
    // start of the third block, the output must match a freshly reset engine.
    constexpr int blockSize = 256;
    const float badValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (const auto knob : { 0.0f, 0.3f, 0.55f, 0.8f, 1.0f })
    {
        for (const auto bad : badValues)
        {
            for (const auto badIndex : { 10, blockSize - 1 })
            {
                SCOPED_TRACE (testing::Message() << "knob " << knob << " value " << bad << " at " << badIndex);

                DistortionEngine engine;
                engine.setDrive (knob);
                engine.prepare (44100.0, 2);

                DistortionEngine untouched;
                untouched.setDrive (knob);
                untouched.prepare (44100.0, 2);

                const auto input = TestSignals::makeDrums (2, 4 * blockSize, 44100.0);
                auto output = input;
                auto reference = input;
                output.setSample (0, blockSize + badIndex, bad);

                processInBlocks (engine, output, blockSize);
                processInBlocks (untouched, reference, blockSize);

                // Checks start at the third block, the first one after the block that held the bad
                // sample.
                for (int i = 2 * blockSize; i < output.getNumSamples(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (output.getSample (0, i))) << "sample " << i;

                    // At knob 0 the recovered output must also stay close to the input itself.
                    if (knob == 0.0f)
                    {
                        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i), 1.0e-6f) << "sample " << i;
                    }
                }

                // Compared against the model run from the recovery point within
                // EngineReference::tolerance, not bit for bit.
                const auto fresh = freshFromRecovery (input, knob, 2 * blockSize);
                EXPECT_EQ (TestSignals::firstDifferenceBeyond (output.getReadPointer (0, 2 * blockSize),
                                                               fresh.getReadPointer (0, 2 * blockSize),
                                                               output.getNumSamples() - 2 * blockSize,
                                                               EngineReference::tolerance),
                           "");

                // The clean channel never notices.
                expectSameChannel (output, 1, reference, 1);
            }
        }
    }
}
} // namespace
