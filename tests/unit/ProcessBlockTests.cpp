#include <gtest/gtest.h>

#include "QuietProcessor.h"
#include "TestSignals.h"

// The processor's block method around the engine: what it hands to the engine, what it
// leaves alone and what it shows the editor, block by block.
namespace
{
float channelZeroPeak (const juce::AudioBuffer<float>& block)
{
    auto peak = 0.0f;

    for (int i = 0; i < block.getNumSamples(); ++i)
        peak = std::max (peak, std::abs (block.getSample (0, i)));

    return peak;
}

struct Block
{
    int numSamples;
    float knob;         // set before the block; below 0 leaves it as it is
    bool release;       // releaseResources before the block, in the middle of a ramp
};

TEST (ProcessBlock, RunsTheEngineAndSnapshotsChannelZeroAroundIt)
{
    const struct
    {
        const char* name;
        juce::AudioChannelSet layout;
        bool prepared;
    } cases[] {
        { "mono", juce::AudioChannelSet::mono(), true },
        { "stereo", juce::AudioChannelSet::stereo(), true },
        { "stereo before prepareToPlay", juce::AudioChannelSet::stereo(), false },
    };

    const Block blocks[] { { 512, 0.3f, false }, { 333, 0.9f, false }, { 64, -1.0f, false }, { 0, -1.0f, false },
                           { 1, -1.0f, false },  { 512, -1.0f, true },  { 333, 0.1f, false }, { 64, -1.0f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuietProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout ({ { c.layout }, { c.layout } }));
        const auto numChannels = c.layout.size();

        // The engine on its own, fed as the block method should feed it.
        DistortionEngine engine;

        if (c.prepared)
        {
            processor.prepareToPlay (48000.0, 512);
            engine.prepare (48000.0, numChannels);
        }

        auto* knob = processor.parameters.getParameter ("grel");
        const auto* knobValue = processor.parameters.getRawParameterValue ("grel");

        // One channel more than the layout, louder than channel 0, so that a peak or a
        // snapshot taken from the wrong channel shows.
        auto input = TestSignals::makeDrums (numChannels + 1, 2000, 48000.0);
        input.applyGain (4.0f);
        input.applyGain (numChannels, 0, input.getNumSamples(), 1.5f);
        const auto numProcessed = c.prepared ? numChannels : 0;

        juce::MidiBuffer midi;
        int start = 0;

        for (const auto& block : blocks)
        {
            SCOPED_TRACE (testing::Message() << block.numSamples << " samples at " << start);

            if (block.knob >= 0.0f)
                knob->setValueNotifyingHost (block.knob);

            if (block.release)
            {
                EXPECT_EQ (processor.engine.getDrive().isSmoothing(), c.prepared);
                processor.releaseResources();
                engine.reset();
                EXPECT_FALSE (processor.engine.getDrive().isSmoothing());
                EXPECT_EQ (processor.engine.getDrive().getCurrentValue(), processor.engine.getDrive().getTargetValue());
            }

            const auto arrived = TestSignals::copyOf (input, start, block.numSamples);
            auto audio = arrived;
            auto processed = arrived;
            start += block.numSamples;

            {
                const juce::ScopedNoDenormals noDenormals;
                engine.setDrive (knobValue->load());
                engine.process (processed);
            }

            processor.processBlock (audio, midi);

            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            {
                const auto& expected = channel < numProcessed ? processed : arrived;
                EXPECT_EQ (TestSignals::firstDifference (audio.getReadPointer (channel), expected.getReadPointer (channel),
                                                         block.numSamples),
                           "")
                    << "channel " << channel;
            }

            const auto frame = processor.waveformBuffer.take();
            ASSERT_TRUE (frame.has_value());

            std::array<float, WaveformFrame::numPoints> before, after;
            downsampleForDisplay (arrived.getReadPointer (0), block.numSamples, before);
            downsampleForDisplay (processed.getReadPointer (0), block.numSamples, after);
            EXPECT_EQ (TestSignals::firstDifference (frame->input.data(), before.data(), WaveformFrame::numPoints), "");
            EXPECT_EQ (TestSignals::firstDifference (frame->output.data(), after.data(), WaveformFrame::numPoints), "");
            EXPECT_EQ (frame->peak, channelZeroPeak (arrived));

            if (block.numSamples == 0)
            {
                const WaveformFrame zeros;
                EXPECT_EQ (frame->input, zeros.input);
                EXPECT_EQ (frame->output, zeros.output);
                EXPECT_EQ (frame->peak, 0.0f);
            }
            else if (c.prepared)
            {
                // Before and after differ here, so a swapped snapshot cannot pass.
                EXPECT_NE (frame->input, frame->output);
            }
        }
    }
}
} // namespace
