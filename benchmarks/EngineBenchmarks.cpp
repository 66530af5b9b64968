#include "BenchmarkSignal.h"
#include "EngineReference.h"
#include "dsp/DistortionEngine.h"

namespace
{
// Stereo drums through the engine, one block per iteration. With a steady knob the stage
// settings are computed once per block; with a moving one the knob gets a new target on
// every block, so that every sample recomputes them.
void runEngine (benchmark::State& state, bool moving)
{
    const auto blockSize = (int) state.range (0);
    const auto signal = BenchmarkSignal::makeDrums();
    juce::AudioBuffer<float> block (BenchmarkSignal::numChannels, blockSize);
    const juce::ScopedNoDenormals noDenormals;

    DistortionEngine engine;
    engine.setDrive (0.6f);
    engine.prepare (BenchmarkSignal::sampleRate, BenchmarkSignal::numChannels);
    int position = 0;
    int blockIndex = 0;

    BenchmarkSignal::BlockTimer timer (state, blockSize);

    for (auto _ : state)
    {
        BenchmarkSignal::nextBlock (signal, block, position);
        const auto knob = moving ? ((blockIndex++ % 2) == 0 ? 0.9f : 0.1f) : 0.6f;

        timer.time ([&]
        {
            engine.setDrive (knob);
            engine.process (block);
        });

        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}

void engineSteady (benchmark::State& state) { runEngine (state, false); }
void engineRamp (benchmark::State& state)   { runEngine (state, true); }

// The engine and the tests' literal model of its formulas on the same blocks, one after
// the other in every iteration, so that both see the same machine load; reports each one's
// nanoseconds per channel-sample and the ratio engine / model. The engine runs its loops on
// the x86-64 baseline (path 0), AVX2 (path 1) or AVX-512 (path 2), or the widest below that
// the processor has.
void engineAgainstReference (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto moving = state.range (1) != 0;
    const auto path = StageBlock::available ((StageBlock::VectorPath) state.range (2));
    const auto signal = BenchmarkSignal::makeDrums();
    juce::AudioBuffer<float> engineBlock (BenchmarkSignal::numChannels, blockSize);
    juce::AudioBuffer<float> referenceBlock (BenchmarkSignal::numChannels, blockSize);
    const juce::ScopedNoDenormals noDenormals;

    DistortionEngine engine;
    engine.setVectorPath (path);
    engine.setDrive (0.6f);
    engine.prepare (BenchmarkSignal::sampleRate, BenchmarkSignal::numChannels);
    EngineReference::Engine reference;
    reference.setDrive (0.6f);
    reference.prepare (BenchmarkSignal::sampleRate, BenchmarkSignal::numChannels);

    int position = 0;
    int blockIndex = 0;
    double engineSeconds = 0.0, referenceSeconds = 0.0;

    const auto timed = [] (auto&& function)
    {
        const auto start = std::chrono::steady_clock::now();
        function();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };

    for (auto _ : state)
    {
        auto blockStart = position;
        BenchmarkSignal::nextBlock (signal, engineBlock, position);
        BenchmarkSignal::nextBlock (signal, referenceBlock, blockStart);
        const auto knob = moving ? ((blockIndex++ % 2) == 0 ? 0.9f : 0.1f) : 0.6f;

        const auto engineTime = timed ([&]
        {
            engine.setDrive (knob);
            engine.process (engineBlock);
        });

        const auto referenceTime = timed ([&]
        {
            reference.setDrive (knob);
            reference.process (referenceBlock);
        });

        engineSeconds += engineTime;
        referenceSeconds += referenceTime;
        state.SetIterationTime (engineTime + referenceTime);
        benchmark::DoNotOptimize (engineBlock.getReadPointer (0));
        benchmark::DoNotOptimize (referenceBlock.getReadPointer (0));
    }

    const auto channelSamples = (double) state.iterations() * blockSize * BenchmarkSignal::numChannels;
    state.counters["engine_ns"] = engineSeconds * 1.0e9 / channelSamples;
    state.counters["reference_ns"] = referenceSeconds * 1.0e9 / channelSamples;
    state.counters["ratio"] = engineSeconds / referenceSeconds;
}
} // namespace

BENCHMARK (engineSteady)
    ->Arg (64)
    ->Arg (512)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (engineRamp)
    ->Arg (64)
    ->Arg (512)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (engineAgainstReference)
    ->ArgNames ({ "block", "moving", "path" })
    ->ArgsProduct ({ { 64, 512 }, { 0, 1 }, { 2, 1, 0 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
