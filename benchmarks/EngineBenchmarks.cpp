#include "BenchmarkSignal.h"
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
