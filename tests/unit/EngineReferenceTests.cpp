/*
 * Runs DistortionEngine and each of its stages side by side with the EngineReference model,
 * feeding both the same calls in the same order. Both sides are checked over several sample rates,
 * block sizes, channel counts and vector paths. Comparisons happen after each block or sample, so
 * a failure names where the two first part. Knob events are replayed at block starts to check the
 * drive ramp's timing. A last test demands bit-equal output from every vector path against the
 * baseline path.
 */
#include <gtest/gtest.h>

#include "EngineReference.h"
#include "TestSignals.h"
#include "dsp/DistortionEngine.h"

// The engine and its stages against the model written from their formulas: the settings
// exactly, the sound within EngineReference::tolerance at every sample. Any drift in a
// constant or a moment of update shows here.
namespace
{
constexpr double sampleRates[] { 22050.0, 44100.0, 48000.0, 96000.0 };
// Each path this processor has; one it lacks runs as the widest it has.
constexpr StageBlock::VectorPath vectorPaths[] { StageBlock::VectorPath::baseline, StageBlock::VectorPath::avx2,
                                                 StageBlock::VectorPath::avx512 };

const char* pathName (StageBlock::VectorPath path)
{
    // The names are indexed by the enum value of the path that available reports will run, so
    // their order must follow the enum's.
    const char* const names[] { "baseline vectors", "AVX2", "AVX-512" };
    return names[(int) StageBlock::available (path)];
}

// Within the tolerance, channel by channel; stops at the first sample beyond it.
void expectCloseToModel (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    // firstDifferenceBeyond returns an empty string when every sample is within tolerance and a
    // description otherwise. ASSERT leaves the function at the first channel that fails.
    for (int channel = 0; channel < actual.getNumChannels(); ++channel)
        ASSERT_EQ (TestSignals::firstDifferenceBeyond (actual.getReadPointer (channel), expected.getReadPointer (channel),
                                                       actual.getNumSamples(), EngineReference::tolerance),
                   "")
            << "channel " << channel;
}

// Drums reaching about +-4, well past every knee and into the clipper's slopes.
juce::AudioBuffer<float> loudDrums (int numChannels, int numSamples, double sampleRate)
{
    auto signal = TestSignals::makeDrums (numChannels, numSamples, sampleRate);
    signal.applyGain (4.2f);
    return signal;
}

TEST (EngineReference, SettingsAndCoefficientsFollowTheirFormulas)
{
    for (const auto rate : sampleRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");

        // A rate change after a setting recomputes the hold for the new rate.
        DistortionEngine engine;
        engine.prepare (44100.0, 1);
        engine.updateStages (0.9f);
        // The second prepare also changes the channel count from 1 to 2, and the model receives
        // the identical sequence.
        engine.prepare (rate, 2);

        EngineReference::Engine model;
        model.prepare (44100.0, 1);
        model.updateStages (0.9f);
        model.prepare (rate, 2);

        const auto& overdrive = engine.getOverdrive();
        // EXPECT_EQ on floats demands the same bits, not nearness, so the engine must match the
        // model's arithmetic exactly.
        EXPECT_EQ (overdrive.getPresenceLowCoefficient(), model.overdrive.presenceLowCoefficient);
        EXPECT_EQ (overdrive.getPresenceHighCoefficient(), model.overdrive.presenceHighCoefficient);
        EXPECT_EQ (overdrive.getOversampleCoefficient(), model.overdrive.oversampleCoefficient);
        EXPECT_EQ (overdrive.getAttackCoefficient(), model.overdrive.attackCoefficient);
        EXPECT_EQ (overdrive.getReleaseCoefficient(), model.overdrive.releaseCoefficient);
        EXPECT_EQ (engine.getDistortion().getLowPassCoefficient(), model.distortion.lowPassCoefficient);
        EXPECT_EQ (engine.getBitcrush().getHoldSamples(), model.bitcrush.holdSamples);

        // Every knob step of 1/200 meets each edge of the weights and of the stages' shares.
        for (int step = 0; step <= 200; ++step)
        {
            // Dividing an integer step gives the engine and the model the same float for each of
            // the 201 positions, 0 and 1 included.
            const auto knob = (float) step / 200.0f;
            engine.updateStages (knob);
            model.updateStages (knob);

            SCOPED_TRACE (testing::Message() << "knob " << knob);
            EXPECT_EQ (engine.getWeights(), model.weights);
            EXPECT_EQ (overdrive.getAmount(), model.overdrive.amount);
            EXPECT_EQ (overdrive.getGain(), model.overdrive.gain);
            EXPECT_EQ (overdrive.getLowPassCoefficient(), model.overdrive.lowPassCoefficient);
            EXPECT_EQ (engine.getDistortion().getAmount(), model.distortion.amount);
            EXPECT_EQ (engine.getDistortion().getGain(), model.distortion.gain);
            EXPECT_EQ (engine.getDistortion().getThreshold(), model.distortion.threshold);
            EXPECT_EQ (engine.getBitcrush().getAmount(), model.bitcrush.amount);
            EXPECT_EQ (engine.getBitcrush().getHoldSamples(), model.bitcrush.holdSamples);
            EXPECT_EQ (engine.getBitcrush().getBits(), model.bitcrush.bits);
            EXPECT_EQ (engine.getBitcrush().getLevels(), model.bitcrush.levels);
            EXPECT_EQ (engine.getRingMod().getFrequency(), model.ringMod.frequency);
        }
    }
}

TEST (EngineReference, KnobRampLastsFiftyMillisecondsRoundedDown)
{
    // Fifty milliseconds of samples with the fraction dropped: 22050 * 0.05 = 1102.5 gives 1102,
    // while the other three rates divide evenly.
    const std::pair<double, int> cases[] { { 22050.0, 1102 }, { 44100.0, 2205 }, { 48000.0, 2400 }, { 96000.0, 4800 } };

    for (const auto& [rate, steps] : cases)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");

        EngineReference::DriveRamp ramp;
        ramp.reset (rate);
        EXPECT_EQ (ramp.stepsToTarget, steps);

        DistortionEngine engine;
        engine.prepare (rate, 1);
        engine.setDrive (1.0f);

        // One sample short of the ramp must leave it smoothing. The single sample after it must
        // end the ramp exactly on the target, not merely near it.
        juce::AudioBuffer<float> silence (1, steps - 1);
        silence.clear();
        engine.process (silence);
        EXPECT_TRUE (engine.getDrive().isSmoothing());

        juce::AudioBuffer<float> lastStep (1, 1);
        lastStep.clear();
        engine.process (lastStep);
        EXPECT_FALSE (engine.getDrive().isSmoothing());
        EXPECT_EQ (engine.getDrive().getCurrentValue(), 1.0f);
    }
}

// One stage and its model over the same signal, the amount changing every 97 samples and a
// reset halfway; stops at the first sample beyond the tolerance.
template <typename Stage, typename Model>
void expectStageFollowsFormulas (const char* name, double rate, const juce::AudioBuffer<float>& input)
{
    SCOPED_TRACE (name);
    // Eleven amounts are cycled by (i / 97) % 11, so at sample 194 the third one, 0.1, takes
    // effect. The value 0.0001 checks a setting barely above zero.
    const float amounts[] { 0.0f, 0.04f, 0.1f, 0.37f, 1.0f, 0.62f, 0.0001f, 0.5f, 0.93f, 0.25f, 0.75f };
    constexpr int samplesPerAmount = 97;

    Stage stage;
    Model model;
    stage.prepare (rate, input.getNumChannels());
    model.prepare (rate, input.getNumChannels());

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        if (i % samplesPerAmount == 0)
        {
            const auto amount = amounts[(size_t) (i / samplesPerAmount) % std::size (amounts)];
            stage.setAmount (amount);
            model.setAmount (amount);
        }

        // The reset lands halfway, after several amount changes, and clears the stage and the
        // model together.
        if (i == input.getNumSamples() / 2)
        {
            stage.reset();
            model.reset();
        }

        // Channels alternate sample by sample, so each channel's state inside the stage must stay
        // apart from the others.
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
        {
            const auto x = input.getSample (channel, i);
            const auto actual = stage.process (x, channel);
            const auto expected = model.process (x, (size_t) channel);
            const auto difference = TestSignals::firstDifferenceBeyond (&actual, &expected, 1, EngineReference::tolerance);

            // On the first mismatch the function reports channel and sample and returns, so one
            // drift gives one failure rather than thousands.
            if (! difference.empty())
            {
                ADD_FAILURE() << "channel " << channel << " sample " << i << ": " << difference;
                return;
            }
        }
    }
}

TEST (EngineReference, EveryStageFollowsItsFormulas)
{
    for (const auto rate : sampleRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        // A quarter second of stereo drums at each rate.
        const auto input = loudDrums (2, (int) (rate / 4), rate);

        expectStageFollowsFormulas<OverdriveStage, EngineReference::Overdrive> ("overdrive", rate, input);
        expectStageFollowsFormulas<DistortionStage, EngineReference::Distortion> ("distortion", rate, input);
        expectStageFollowsFormulas<BitcrushStage, EngineReference::Bitcrush> ("bitcrush", rate, input);
        expectStageFollowsFormulas<RingModStage, EngineReference::RingMod> ("ring mod", rate, input);
    }
}

// What happens to the knob over a run, and when: each event takes effect before the first
// block that starts at or after its time.
struct KnobEvent
{
    double seconds;
    float knob;             // the new value, or below 0 for a reset
    bool whileRamping;      // the event is meant to land in a running ramp
};

// Counting a 50 ms ramp from each new target, the ramp started at 0.02 is still running at 0.04,
// the ramp toward 1.0 is over by 0.12, and the one started at 0.12 is still running at 0.14.
constexpr KnobEvent knobEvents[] {
    { 0.0, 0.15f, false },  // a jump from 0
    { 0.02, 1.0f, true },   // a new target in the middle of that ramp
    { 0.04, 1.0f, true },   // the same target again, which must not restart it
    { 0.12, 0.45f, false },
    { 0.14, -1.0f, true },  // a reset in the middle of the ramp to 0.45
    { 0.2, 0.7f, false },
    { 0.3, 0.0f, false },   // and back down to transparent
};

// Longer than the last event at 0.3 s, so every event is applied, as the check after the block
// loop requires.
constexpr double runSeconds = 0.4;

TEST (EngineReference, EngineFollowsTheFormulasThroughKnobJumps)
{
    for (const auto path : vectorPaths)
    for (const auto rate : sampleRates)
    {
        for (const auto blockSize : { 1, 64, 333, 512, 700 })
        {
            for (const auto numChannels : { 1, 2, 3 })
            {
                SCOPED_TRACE (testing::Message() << pathName (path) << ", " << rate << " Hz, blocks of " << blockSize
                                                 << ", " << numChannels << " channels");
                // Both sides run under the same flush-to-zero mode, so tiny decaying values come
                // out alike.
                const juce::ScopedNoDenormals noDenormals;

                DistortionEngine engine;
                engine.setVectorPath (path);
                engine.prepare (rate, numChannels);
                EngineReference::Engine model;
                model.prepare (rate, numChannels);

                auto actual = loudDrums (numChannels, (int) (rate * runSeconds), rate);
                auto expected = actual;
                const auto numSamples = actual.getNumSamples();
                size_t nextEvent = 0;

                for (int start = 0; start < numSamples; start += blockSize)
                {
                    // Applies every event due at or before this block's start, so an event lands
                    // on the first block boundary at or after its time. At 22050 Hz with blocks of
                    // 700, for example, 0.02 s is sample 441 and takes effect at sample 700.
                    for (; nextEvent < std::size (knobEvents) && knobEvents[nextEvent].seconds * rate <= start; ++nextEvent)
                    {
                        const auto& event = knobEvents[nextEvent];
                        // whileRamping is checked before the event is applied, against the state
                        // the earlier blocks left.
                        EXPECT_EQ (engine.getDrive().isSmoothing(), event.whileRamping) << "event " << nextEvent;

                        if (event.knob < 0.0f)
                        {
                            engine.reset();
                            model.reset();
                        }
                        else
                        {
                            engine.setDrive (event.knob);
                            model.setDrive (event.knob);
                        }
                    }

                    const auto length = std::min (blockSize, numSamples - start);
                    // These buffers refer to the full signals' channel data from start onward
                    // without copying, so processing writes into actual and expected in place.
                    juce::AudioBuffer<float> actualBlock (actual.getArrayOfWritePointers(), numChannels, start, length);
                    juce::AudioBuffer<float> expectedBlock (expected.getArrayOfWritePointers(), numChannels, start, length);
                    engine.process (actualBlock);
                    model.process (expectedBlock);

                    for (int channel = 0; channel < numChannels; ++channel)
                        ASSERT_EQ (TestSignals::firstDifferenceBeyond (actualBlock.getReadPointer (channel),
                                                                       expectedBlock.getReadPointer (channel), length,
                                                                       EngineReference::tolerance),
                                   "")
                            << "channel " << channel << ", block at " << start;

                    // The drive value and the smoothing flag must match the model exactly after
                    // each block, so a ramp that is off by one sample fails at the block where it
                    // begins.
                    ASSERT_EQ (engine.getDrive().getCurrentValue(), model.drive.current) << "block at " << start;
                    ASSERT_EQ (engine.getDrive().isSmoothing(), model.drive.countdown > 0) << "block at " << start;
                }

                EXPECT_EQ (nextEvent, std::size (knobEvents));
            }
        }
    }
}
// Pairs a label with a function that builds a signal from channel count, length and rate, the
// signature the TestSignals makers share.
struct SignalCase
{
    const char* name;
    juce::AudioBuffer<float> (*make) (int numChannels, int numSamples, double sampleRate);
};

// The rate is unused, since silence has nothing that depends on it.
juce::AudioBuffer<float> makeSilence (int numChannels, int numSamples, double)
{
    juce::AudioBuffer<float> silence (numChannels, numSamples);
    silence.clear();
    return silence;
}

// Every knob position a tenth apart and the stage centres, held steady, over drums, a sine
// sweep and silence, mono and stereo, on both vector paths.
TEST (EngineReference, EngineFollowsTheFormulasAtSteadyKnobs)
{
    const SignalCase signals[] { { "drums", TestSignals::makeDrums }, { "sweep", TestSignals::makeSweep },
                                 { "silence", makeSilence } };
    // The tenths plus 0.125, 0.375, 0.625 and 0.875, the stage centres named in the comment above.
    const float knobs[] { 0.0f, 0.1f, 0.125f, 0.2f, 0.3f, 0.375f, 0.4f, 0.5f, 0.6f, 0.625f, 0.7f, 0.8f, 0.875f, 0.9f, 1.0f };

    for (const auto path : vectorPaths)
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    for (const auto& signal : signals)
    for (const auto numChannels : { 1, 2 })
    {
        const auto input = signal.make (numChannels, (int) (rate * 0.15), rate);

        for (const auto knob : knobs)
        {
            SCOPED_TRACE (testing::Message() << pathName (path) << ", " << rate << " Hz, " << signal.name << ", "
                                             << numChannels << " channels, knob " << knob);
            const juce::ScopedNoDenormals noDenormals;

            DistortionEngine engine;
            engine.setVectorPath (path);
            // The drive is set before prepare on both sides, in the same order, so engine and
            // model start from the knob however prepare treats a setting made before it.
            engine.setDrive (knob);
            engine.prepare (rate, numChannels);
            EngineReference::Engine model;
            model.setDrive (knob);
            model.prepare (rate, numChannels);

            auto actual = input;
            auto expected = input;

            // Blocks of 512 samples, the last one shorter when the length does not divide evenly.
            for (int start = 0; start < input.getNumSamples(); start += 512)
            {
                const auto length = std::min (512, input.getNumSamples() - start);
                juce::AudioBuffer<float> actualBlock (actual.getArrayOfWritePointers(), numChannels, start, length);
                juce::AudioBuffer<float> expectedBlock (expected.getArrayOfWritePointers(), numChannels, start, length);
                engine.process (actualBlock);
                model.process (expectedBlock);
            }

            expectCloseToModel (actual, expected);
        }
    }
}

// The loops of every path do the same operations in the same order, so they agree to the
// bit; this also keeps the narrower paths, which this machine may not choose, tested.
TEST (EngineReference, EveryVectorPathSoundsTheSame)
{
    // Three channels of 20000 samples at 48 kHz.
    const auto input = TestSignals::makeDrums (3, 20000, 48000.0);
    // One default-constructed buffer per path, each replaced by a copy of the input before it is
    // processed.
    juce::AudioBuffer<float> outputs[std::size (vectorPaths)];

    for (size_t i = 0; i < std::size (vectorPaths); ++i)
    {
        const juce::ScopedNoDenormals noDenormals;
        DistortionEngine engine;
        engine.setVectorPath (vectorPaths[i]);
        engine.prepare (48000.0, 3);
        outputs[i] = input;

        for (int start = 0, block = 0; start < input.getNumSamples(); start += 300, ++block)
        {
            // The drive steps through 0, 1/6, ..., 1 and repeats every 7 blocks. A 300-sample
            // block lasts 6.25 ms at 48 kHz, far less than a 50 ms ramp, so each new target
            // arrives in the middle of a ramp on every path alike.
            engine.setDrive ((float) (block % 7) / 6.0f);
            juce::AudioBuffer<float> view (outputs[i].getArrayOfWritePointers(), 3, start,
                                           std::min (300, input.getNumSamples() - start));
            engine.process (view);
        }
    }

    // Each path after the baseline is compared with it using firstDifference, which takes no
    // tolerance, so the outputs must be bit-equal.
    for (size_t i = 1; i < std::size (vectorPaths); ++i)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ (TestSignals::firstDifference (outputs[i].getReadPointer (channel), outputs[0].getReadPointer (channel),
                                                     input.getNumSamples()),
                       "")
                << pathName (vectorPaths[i]) << ", channel " << channel;
}
} // namespace
