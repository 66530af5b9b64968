#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

// A short, deterministic drum-like test signal: decaying kick sweeps, noisy snare hits
// and ticks, with the channels slightly different so that mixing them up shows.
struct TestSignals
{
    static juce::AudioBuffer<float> makeDrums (int numChannels, int numSamples, double sampleRate)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        juce::Random random (0x2e1c);

        const auto hitSpacing = (int) (0.06 * sampleRate);

        for (int start = 0, hit = 0; start < numSamples; start += hitSpacing, ++hit)
        {
            const auto length = juce::jmin (numSamples - start, hitSpacing);
            double phase = 0.0;

            for (int i = 0; i < length; ++i)
            {
                const auto t = i / sampleRate;
                float value;

                if (hit % 2 == 0)
                {
                    phase += juce::MathConstants<double>::twoPi * (50.0 + 120.0 * std::exp (-t * 40.0)) / sampleRate;
                    value = (float) (0.95 * std::sin (phase) * std::exp (-t * 12.0));
                }
                else
                {
                    value = (float) ((random.nextDouble() * 2.0 - 1.0) * 0.6 * std::exp (-t * 30.0));
                }

                for (int channel = 0; channel < numChannels; ++channel)
                    buffer.setSample (channel, start + i, value * (1.0f - 0.15f * (float) channel));
            }
        }

        return buffer;
    }

    // A sine sweeping exponentially from 20 Hz to 20 kHz (or up to just below half the
    // rate) at 0.9, the channels slightly apart in level.
    static juce::AudioBuffer<float> makeSweep (int numChannels, int numSamples, double sampleRate)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        const auto top = std::min (20000.0, 0.45 * sampleRate);
        const auto seconds = numSamples / sampleRate;
        double phase = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto frequency = 20.0 * std::pow (top / 20.0, i / sampleRate / seconds);
            phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
            const auto value = (float) (0.9 * std::sin (phase));

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample (channel, i, value * (1.0f - 0.15f * (float) channel));
        }

        return buffer;
    }

    static juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
    {
        juce::AudioBuffer<float> block (source.getNumChannels(), numSamples);

        for (int channel = 0; channel < source.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, source, channel, startSample, numSamples);

        return block;
    }

    // Where two runs of samples first differ in their bits (so 0 and -0 differ too), or an
    // empty text when they are identical: exact comparisons with a readable failure.
    static std::string firstDifference (const float* actual, const float* expected, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (std::memcmp (actual + i, expected + i, sizeof (float)) != 0)
            {
                std::ostringstream text;
                text << "sample " << i << ": " << std::setprecision (9) << actual[i] << " instead of " << expected[i];
                return text.str();
            }
        }

        return {};
    }

    // Where two runs of samples first lie further apart than the tolerance (NaN only matches
    // NaN), or an empty text when they never do.
    static std::string firstDifferenceBeyond (const float* actual, const float* expected, int numSamples, float tolerance)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto bothNaN = std::isnan (actual[i]) && std::isnan (expected[i]);

            if (! bothNaN && ! (std::abs (actual[i] - expected[i]) <= tolerance))
            {
                std::ostringstream text;
                text << "sample " << i << ": " << std::setprecision (9) << actual[i] << " instead of " << expected[i]
                     << " (" << actual[i] - expected[i] << " apart)";
                return text.str();
            }
        }

        return {};
    }
};
