#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>

#include "TestSignals.h"
#include "HostProgram.h"
#include "WavFiles.h"
#include "dsp/DistortionEngine.h"

// Renders audio through the built Zelk.vst3, loaded by the host program in a process of
// its own as a DAW would, and checks it against the engine run here on the same input
// and block partition: the plug-in must add nothing and lose nothing.
namespace
{
struct RenderCase
{
    double sampleRate;
    int blockSize;
    int numChannels;
    std::map<int, float> schedule; // block index -> knob value set before that block
};

juce::String scheduleText (const std::map<int, float>& schedule)
{
    juce::StringArray entries;

    for (const auto& [block, value] : schedule)
        entries.add (juce::String (block) + ":" + juce::String (value, 6));

    return entries.joinIntoString (",");
}

void PrintTo (const RenderCase& c, std::ostream* stream)
{
    *stream << c.sampleRate << " Hz, blocks of " << c.blockSize << (c.numChannels == 1 ? ", mono" : ", stereo");

    for (const auto& [block, value] : c.schedule)
        *stream << ", knob " << value << " from block " << block;
}

// Runs "ZelkHost render" on the input and returns what the plug-in made of it; with
// somewhere to put them, the host also counts the allocations of its processing calls.
juce::AudioBuffer<float> renderThroughPlugin (const juce::AudioBuffer<float>& input, const RenderCase& c,
                                              juce::var* allocationCounts = nullptr)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("render", {});
    folder.createDirectory();
    const auto inputFile = folder.getChildFile ("in.wav");
    const auto outputFile = folder.getChildFile ("out.wav");

    juce::AudioBuffer<float> output;

    if (! WavFiles::write (inputFile, input, c.sampleRate))
    {
        ADD_FAILURE() << "cannot write " << inputFile.getFullPathName();
        return output;
    }

    juce::StringArray arguments { "render", HostProgram::getPluginBundle().getFullPathName(),
                                  inputFile.getFullPathName(), outputFile.getFullPathName(),
                                  "--rate", juce::String (c.sampleRate), "--block", juce::String (c.blockSize),
                                  "--channels", juce::String (c.numChannels),
                                  "--schedule", scheduleText (c.schedule) };

    if (allocationCounts != nullptr)
        arguments.add ("--count-allocations");

    const auto run = HostProgram::host (arguments);

    EXPECT_EQ (run.exitCode, 0) << run.standardError;

    if (allocationCounts != nullptr)
        *allocationCounts = run.json();

    double outputRate = 0.0;
    EXPECT_TRUE (WavFiles::read (outputFile, output, outputRate)) << run.standardError;

    folder.deleteRecursively();
    return output;
}

// The engine here, fed as the plug-in feeds it: the knob once per block, denormals off.
juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input, const RenderCase& c)
{
    const juce::ScopedNoDenormals noDenormals;
    DistortionEngine engine;
    engine.prepare (c.sampleRate, c.numChannels);

    // The parameter hands on its value snapped to its steps of 0.001 (0.375 becomes
    // 0.375 plus one unit in the last place).
    const juce::NormalisableRange<float> parameterRange (0.0f, 1.0f, 0.001f);

    auto output = input;
    float knob = 0.0f;

    for (int start = 0, index = 0; start < output.getNumSamples(); start += c.blockSize, ++index)
    {
        if (const auto scheduled = c.schedule.find (index); scheduled != c.schedule.end())
            knob = parameterRange.snapToLegalValue (scheduled->second);

        const auto length = juce::jmin (c.blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        engine.setDrive (knob);
        engine.process (block);
    }

    return output;
}

bool sameSample (float a, float b)
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

void expectSameAudio (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

    for (int channel = 0; channel < actual.getNumChannels(); ++channel)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_TRUE (sameSample (actual.getSample (channel, i), expected.getSample (channel, i)))
                << "channel " << channel << " sample " << i << ": " << actual.getSample (channel, i)
                << " instead of " << expected.getSample (channel, i);
}

class PluginRenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P (PluginRenderTest, MatchesTheEngineExactly)
{
    const auto& c = GetParam();
    const auto input = TestSignals::makeDrums (c.numChannels, (int) (0.2 * c.sampleRate), c.sampleRate);

    const auto rendered = renderThroughPlugin (input, c);
    const auto expected = renderInProcess (input, c);
    expectSameAudio (rendered, expected);

    // Only a knob at 0 from start to end would leave the drums as they are.
    EXPECT_NE (rendered.getSample (0, rendered.getNumSamples() - 100), input.getSample (0, input.getNumSamples() - 100));
}

INSTANTIATE_TEST_SUITE_P (
    KnobPositionsAndJumps, PluginRenderTest,
    testing::Values (RenderCase { 44100.0, 512, 2, { { 0, 0.125f } } },
                     RenderCase { 48000.0, 256, 1, { { 0, 0.375f }, { 12, 0.625f } } },
                     RenderCase { 44100.0, 64, 1, { { 0, 0.0f }, { 30, 1.0f } } },
                     RenderCase { 48000.0, 333, 2, { { 0, 0.875f }, { 5, 0.2f }, { 8, 0.95f } } },
                     RenderCase { 48000.0, 512, 2, { { 0, 1.0f } } }));

// A misbehaving upstream plug-in sends a burst of NaN and infinity: the output is sound
// again from the next block on, and the knob at 0 is transparent again.
TEST (PluginRender, RecoversFromANonFiniteBurstByTheNextBlock)
{
    for (const auto knob : { 0.0f, 0.7f })
    {
        const RenderCase c { 44100.0, 256, 2, { { 0, knob } } };
        auto input = TestSignals::makeDrums (2, 10 * c.blockSize, c.sampleRate);
        constexpr int badBlock = 3;

        for (int i = 40; i < 60; ++i)
            input.setSample (0, badBlock * c.blockSize + i, std::numeric_limits<float>::quiet_NaN());

        input.setSample (1, badBlock * c.blockSize + 100, std::numeric_limits<float>::infinity());

        const auto rendered = renderThroughPlugin (input, c);
        ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());
        EXPECT_TRUE (std::isnan (rendered.getSample (0, badBlock * c.blockSize + 50))) << "the burst must reach the plug-in";

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = (badBlock + 1) * c.blockSize; i < rendered.getNumSamples(); ++i)
            {
                const auto sample = rendered.getSample (channel, i);
                ASSERT_TRUE (std::isfinite (sample)) << "knob " << knob << " channel " << channel << " sample " << i;

                if (knob == 0.0f)
                {
                    ASSERT_NEAR (sample, input.getSample (channel, i), 1.0e-6f) << "channel " << channel << " sample " << i;
                }
            }
        }

        expectSameAudio (rendered, renderInProcess (input, c));
    }
}
} // namespace

// The host counts the heap allocations made on its processing thread during its processing
// calls, JUCE's VST3 wrapper and hosting included: a whole render, with the knob moving,
// makes none.
TEST (PluginRender, AllocatesNothingOnTheAudioThread)
{
    const RenderCase cases[] { { 44100.0, 64, 2, { { 0, 0.1f }, { 300, 0.9f }, { 600, 0.4f } } },
                               { 48000.0, 512, 1, { { 0, 0.7f }, { 20, 0.2f }, { 100, 1.0f } } } };

    for (const auto& c : cases)
    {
        const auto input = TestSignals::makeDrums (c.numChannels, (int) (2 * c.sampleRate), c.sampleRate);
        juce::var counts;
        renderThroughPlugin (input, c, &counts);

        EXPECT_EQ ((int) counts["blocks"], (input.getNumSamples() + c.blockSize - 1) / c.blockSize);
        EXPECT_EQ ((juce::int64) counts["allocations"], 0) << "blocks of " << c.blockSize;
    }
}
