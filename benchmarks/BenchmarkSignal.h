#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <chrono>

// Shared set-up of the benchmarks: stereo drums at 48 kHz, and the figures every
// benchmark reports beside its time per block.
namespace BenchmarkSignal
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

// About a second of noisy hits, long enough that the blocks do not repeat often.
inline juce::AudioBuffer<float> makeDrums()
{
    juce::AudioBuffer<float> buffer (numChannels, (int) sampleRate);
    juce::Random random (0x7a1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto envelope = std::exp (-(float) (i % 4800) / 600.0f);

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
    }

    return buffer;
}

// Times the blocks one by one and reports their total as the benchmark's time (manual
// time), so that copying the next input block in stays outside the figures. Reports the
// nanoseconds per channel-sample and how many times faster than real time that is.
class BlockTimer
{
public:
    BlockTimer (benchmark::State& s, int size) : state (s), blockSize (size) {}

    ~BlockTimer()
    {
        const auto samples = (double) state.iterations() * blockSize;
        state.SetItemsProcessed ((int64_t) (samples * numChannels));
        state.counters["ns_per_channel_sample"] = totalSeconds * 1.0e9 / (samples * numChannels);
        state.counters["x_real_time"] = samples / sampleRate / totalSeconds;
    }

    template <typename Function>
    void time (Function&& processOneBlock)
    {
        const auto start = std::chrono::steady_clock::now();
        processOneBlock();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        totalSeconds += seconds;
    }

private:
    benchmark::State& state;
    const int blockSize;
    double totalSeconds = 0.0;
};

// Copies the next block of the signal into the block buffer, wrapping around.
inline void nextBlock (const juce::AudioBuffer<float>& signal, juce::AudioBuffer<float>& block, int& position)
{
    const auto blockSize = block.getNumSamples();

    if (position + blockSize > signal.getNumSamples())
        position = 0;

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        block.copyFrom (channel, 0, signal, channel, position, blockSize);

    position += blockSize;
}
} // namespace BenchmarkSignal
