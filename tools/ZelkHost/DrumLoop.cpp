/*
 * Synthesizes a drum loop at 110 beats per minute by mixing hits into a cleared buffer. On each
 * eighth note it adds a hat, a kick on steps 0 and 5 of each group of eight, and a snare on steps
 * 2 and 6. Every hit writes the same samples into all channels, and the noise comes from a Random
 * with a fixed seed, so equal arguments give equal audio. The result is scaled so that its peak is
 * at most 0.9.
 */
#include "DrumLoop.h"

namespace
{
constexpr double tempo = 110.0;

void addKick (juce::AudioBuffer<float>& buffer, int start, double sampleRate)
{
    // Hits near the end are cut at the buffer's end; at 48 kHz a full kick is 0.45 × 48000 = 21600
    // samples.
    const auto length = juce::jmin (buffer.getNumSamples() - start, (int) (0.45 * sampleRate));
    double phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        // Pitch falls from 155 Hz toward 45 Hz; since the frequency changes, the phase is built up
        // step by step instead of computed from t.
        const auto frequency = 45.0 + 110.0 * std::exp (-t * 30.0);
        phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const auto sample = (float) (0.9 * std::sin (phase) * std::exp (-t * 7.0));

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addSample (channel, start + i, sample);
    }
}

void addSnare (juce::AudioBuffer<float>& buffer, int start, double sampleRate, juce::Random& random)
{
    const auto length = juce::jmin (buffer.getNumSamples() - start, (int) (0.25 * sampleRate));

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        const auto tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 190.0 * t) * std::exp (-t * 25.0);
        const auto noise = 0.45 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-t * 18.0);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addSample (channel, start + i, (float) (tone + noise));
    }
}

void addHat (juce::AudioBuffer<float>& buffer, int start, double sampleRate, juce::Random& random)
{
    const auto length = juce::jmin (buffer.getNumSamples() - start, (int) (0.06 * sampleRate));
    float previous = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        const auto noise = (float) (random.nextDouble() * 2.0 - 1.0);
        // The difference of successive noise samples removes low frequencies, which gives the hat
        // its hiss.
        const auto highPassed = noise - previous;
        previous = noise;
        const auto sample = (float) (0.12 * highPassed * std::exp (-t * 60.0));

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addSample (channel, start + i, sample);
    }
}
} // namespace

juce::AudioBuffer<float> DrumLoop::generate (double sampleRate, int numChannels, double seconds)
{
    juce::AudioBuffer<float> buffer (numChannels, (int) (seconds * sampleRate));
    buffer.clear();

    // A fixed seed keeps the snare and hat noise the same on every call.
    juce::Random random (0x5a11);
    // Samples per eighth note: 30 / 110 × 48000 ≈ 13090.9; each start is truncated from the
    // fractional value, so the rounding does not add up over the steps.
    const auto eighth = 30.0 / tempo * sampleRate;
    // Only eighths that start inside the buffer are played.
    const auto numEighths = (int) (buffer.getNumSamples() / eighth);

    for (int step = 0; step < numEighths; ++step)
    {
        const auto start = (int) (step * eighth);

        if (step % 8 == 0 || step % 8 == 5)
            addKick (buffer, start, sampleRate);

        if (step % 4 == 2)
            addSnare (buffer, start, sampleRate, random);

        addHat (buffer, start, sampleRate, random);
    }

    // Overlapping hits may add up past full scale; keep the loop a little below it.
    const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());

    if (peak > 0.9f)
        buffer.applyGain (0.9f / peak);

    return buffer;
}
