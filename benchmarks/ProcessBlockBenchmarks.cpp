#include "AudioProcessor.h"
#include "BenchmarkSignal.h"

namespace
{
// The whole block as the host calls it: snapshots, parameter, engine and hand-off. A
// moving knob gets a new value before every block, as from host automation.
void processBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto moving = state.range (1) != 0;
    const auto signal = BenchmarkSignal::makeDrums();
    juce::AudioBuffer<float> block (BenchmarkSignal::numChannels, blockSize);
    juce::MidiBuffer midi;

    AudioProcessor processor;
    processor.prepareToPlay (BenchmarkSignal::sampleRate, blockSize);
    auto* knob = processor.parameters.getParameter ("grel");
    knob->setValueNotifyingHost (0.6f);
    int position = 0;
    int blockIndex = 0;

    BenchmarkSignal::BlockTimer timer (state, blockSize);

    for (auto _ : state)
    {
        BenchmarkSignal::nextBlock (signal, block, position);

        if (moving)
            knob->setValueNotifyingHost ((blockIndex++ % 2) == 0 ? 0.9f : 0.1f);

        timer.time ([&] { processor.processBlock (block, midi); });
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "block", "moving" })
    ->Args ({ 64, 0 })
    ->Args ({ 512, 0 })
    ->Args ({ 64, 1 })
    ->Args ({ 512, 1 })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
